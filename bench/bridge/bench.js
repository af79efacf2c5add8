// The bridge benchmark's page. Served at /bench.html (the custom-protocol transport) and at
// /message.html (the same page under a content security policy that keeps fetch away from ipc:,
// so the bridge uses the message transport). Each phase posts its figures to /results.
//
// Round trips are sequential: one call in flight at a time, as a page that waits for each answer.
// The ceilings are what the engine itself costs for the same trip, answered by the shell at once
// (FROND_BENCH_CEILING=1): a fetch to the scheme `bench`, a script message answered by script
// evaluation (`benchEcho`), and one answered through the message's reply (`benchReply`).
(async () => {
  'use strict';
  const params = new URLSearchParams(location.search);
  const rounds = Number(params.get('n') || 2000);
  const warmup = Math.min(200, rounds);
  const largest = Number(params.get('max') || 16 * 1024 * 1024);
  const bridge = window.__FROND_BRIDGE__;
  const phase = location.pathname.startsWith('/message') ? 'message' : 'protocol';
  const log = (text) => { document.getElementById('log').textContent += text + '\n'; };

  async function roundTrips(name, once) {
    for (let i = 0; i < warmup; i += 1) await once();
    const times = new Float64Array(rounds);
    const start = performance.now();
    for (let i = 0; i < rounds; i += 1) {
      const t = performance.now();
      await once();
      times[i] = performance.now() - t;
    }
    const total = performance.now() - start;
    times.sort();
    const at = (q) => times[Math.min(rounds - 1, Math.floor(q * rounds))];
    const result = { name, rounds, per_second: rounds / (total / 1000), p50_ms: at(0.5), p99_ms: at(0.99) };
    log(JSON.stringify(result));
    return result;
  }

  const expectVersion = (v) => { if (v !== '0.1.2') throw new Error('unexpected answer ' + v); };
  const results = { phase, isolated: Boolean(window.crossOriginIsolated), round_trips: [], raw: [] };

  if (phase === 'protocol') {
    results.round_trips.push(await roundTrips('custom_protocol', async () => expectVersion(await bridge.invoke('plugin:app|version'))));
    results.round_trips.push(await roundTrips('ceiling_fetch', async () => {
      const response = await fetch('bench://localhost/version', { method: 'POST', body: '{}' });
      expectVersion(await response.json());
    }));
    // The same bare trip with the bridge's request headers (not a ceiling; shows what they cost).
    results.round_trips.push(await roundTrips('fetch_with_bridge_headers', async () => {
      const headers = new Headers({ 'Content-Type': 'application/json', 'Frond-Callback': '1', 'Frond-Error': '2', 'Frond-Invoke-Key': 'x' });
      const response = await fetch('bench://localhost/version', { method: 'POST', body: '{}', headers });
      expectVersion(await response.json());
    }));

    // Raw payloads: the page sends N raw bytes (answered with a short text), and receives N raw
    // bytes (an image's pixels).
    for (let size = 1024; size <= largest; size *= 4) {
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; i += 4096) bytes[i] = i & 0xff;
      const rid = await bridge.invoke('plugin:image|new', { rgba: bytes, width: 256, height: size / 1024 });
      const repeats = Math.max(3, Math.min(200, Math.floor((64 * 1024 * 1024) / size)));
      let start = performance.now();
      for (let i = 0; i < repeats; i += 1) expectVersion(await bridge.invoke('plugin:app|version', bytes));
      const upload = (size * repeats) / ((performance.now() - start) / 1000) / 1e6;
      start = performance.now();
      for (let i = 0; i < repeats; i += 1) {
        const answer = await bridge.invoke('plugin:image|rgba', { rid });
        if (!(answer instanceof ArrayBuffer) || answer.byteLength !== size) throw new Error('bad pixels');
      }
      const download = (size * repeats) / ((performance.now() - start) / 1000) / 1e6;
      await bridge.invoke('plugin:resources|close', { rid });
      // The engine's own ceiling for the same bodies: the scheme `bench` reads the body whole and
      // answers a constant, or answers n bytes.
      start = performance.now();
      for (let i = 0; i < repeats; i += 1) {
        const response = await fetch('bench://localhost/version', { method: 'POST', body: bytes });
        expectVersion(await response.json());
      }
      const ceilingUpload = (size * repeats) / ((performance.now() - start) / 1000) / 1e6;
      start = performance.now();
      for (let i = 0; i < repeats; i += 1) {
        const response = await fetch('bench://localhost/bytes/' + size, { method: 'POST', body: '{}' });
        if ((await response.arrayBuffer()).byteLength !== size) throw new Error('bad ceiling bytes');
      }
      const ceilingDownload = (size * repeats) / ((performance.now() - start) / 1000) / 1e6;
      const entry = { size, repeats, upload_mb_per_s: upload, download_mb_per_s: download,
        ceiling_upload_mb_per_s: ceilingUpload, ceiling_download_mb_per_s: ceilingDownload };
      log(JSON.stringify(entry));
      results.raw.push(entry);
    }
  } else {
    expectVersion(await bridge.invoke('plugin:app|version')); // finds the custom protocol blocked
    results.round_trips.push(await roundTrips('message', async () => expectVersion(await bridge.invoke('plugin:app|version'))));
    let pending = null;
    window.__benchEcho = (value) => { const resolve = pending; pending = null; resolve(value); };
    results.round_trips.push(await roundTrips('ceiling_message_evaluate', async () => {
      const answered = new Promise((resolve) => { pending = resolve; });
      window.webkit.messageHandlers.benchEcho.postMessage('"0.1.2"');
      expectVersion(JSON.parse(await answered));
    }));
    results.round_trips.push(await roundTrips('ceiling_message_reply', async () => {
      expectVersion(JSON.parse(await window.webkit.messageHandlers.benchReply.postMessage('"0.1.2"')));
    }));
  }

  await fetch('/results', { method: 'POST', body: JSON.stringify(results) });
  if (phase === 'protocol') location.href = '/message.html' + location.search;
})().catch((error) => fetch('/results', { method: 'POST', body: JSON.stringify({ error: String(error) + ' ' + String(error && error.stack) }) }));
