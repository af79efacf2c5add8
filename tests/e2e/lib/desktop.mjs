// A private desktop for one case: an XDG home whose default handler for http, https, mailto and
// tel is a recording script (real GIO looks it up through mimeapps.list), and the program's data
// folder inside it.
import fs from "node:fs";
import path from "node:path";

const schemes = ["http", "https", "mailto", "tel"];

export function makeDesktop(root) {
  const home = path.join(root, "home");
  const config = path.join(home, ".config");
  const data = path.join(home, ".local", "share");
  const cache = path.join(home, ".cache");
  const runtime = path.join(root, "runtime");
  const log = path.join(root, "handled.log");
  for (const dir of [config, path.join(data, "applications"), cache, runtime]) fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  fs.chmodSync(runtime, 0o700);

  const recorder = path.join(root, "record-open.sh");
  fs.writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  fs.writeFileSync(
    path.join(data, "applications", "frond-e2e-recorder.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Recorder",
      `Exec=${recorder} %u`,
      "NoDisplay=true",
      `MimeType=${schemes.map((s) => `x-scheme-handler/${s};`).join("")}`,
      "",
    ].join("\n"),
  );
  fs.writeFileSync(
    path.join(config, "mimeapps.list"),
    ["[Default Applications]", ...schemes.map((s) => `x-scheme-handler/${s}=frond-e2e-recorder.desktop`), ""].join("\n"),
  );
  fs.writeFileSync(log, "");

  return {
    root,
    env: {
      HOME: home,
      XDG_CONFIG_HOME: config,
      XDG_DATA_HOME: data,
      XDG_CACHE_HOME: cache,
      XDG_RUNTIME_DIR: runtime,
    },
    dataFolder: path.join(data, "com.brackenfold.desktop"),
    // Every text the default handler was given, in order.
    handled: () =>
      fs
        .readFileSync(log, "utf8")
        .split("\n")
        .filter((line) => line !== ""),
  };
}
