// Times Node's built-in URL parser over a corpus written by url_bench: a JSON array of
// [input, base-or-null]. Prints "ns/URL: <best of the repetitions>".
'use strict';
const fs = require('fs');

const corpus = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const repetitions = Number(process.argv[3] || 10);

function run() {
  let parsed = 0;
  for (const [input, base] of corpus) {
    try {
      const url = base === null ? new URL(input) : new URL(input, base);
      parsed += url.href.length > 0 ? 1 : 0;
    } catch {
      // an invalid URL, as for the C++ parser
    }
  }
  return parsed;
}

let best = Infinity;
let parsed = 0;
for (let i = 0; i < repetitions + 3; i++) {
  const start = process.hrtime.bigint();
  parsed = run();
  const elapsed = Number(process.hrtime.bigint() - start);
  if (i >= 3) best = Math.min(best, elapsed); // the first runs warm up the JIT
}
console.log(`parsed: ${parsed}/${corpus.length}`);
console.log(`ns/URL: ${(best / corpus.length).toFixed(1)}`);
