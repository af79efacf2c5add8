// The external opener in the real window: the link script hands "_blank" and Ctrl/Shift link
// clicks to the desktop's default handler through open_url, the page's own calls of open_url and
// reveal_item_in_dir, and the refusals. The pages are served as http://localhost:3000/, the local
// development origin that the capability grants; the same pages on port 3001 are not granted.
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { collect, startProcess } from "../lib/processes.mjs";
import { page } from "../lib/web.mjs";

const GRANTED = "http://localhost:3000/";
const UNGRANTED = "http://localhost:3001/";
const MARKER = "https://example.test/marker";

const openerPage = page(
  "opener page",
  `<main data-page="opener">
     <style>a, #shadow-host { display: block; font-size: 28px; padding: 6px; }</style>
     <a id="blank-self" href="/page2" target="_blank">site page in a new window</a>
     <a id="plain" href="https://example.test/plain?q=a%20b&amp;r=2#frag">an https link</a>
     <a id="plain-self" href="/page2">a link on the site</a>
     <a id="prevented" href="https://example.test/prevented" target="_blank">prevented by the page</a>
     <a id="ftp" href="ftp://example.test/file.txt" target="_blank">ftp in a new window</a>
     <a id="marker" href="${MARKER}" target="_blank">marker</a>
     <span id="shadow-host"></span>
   </main>
   <script>
     window.rejections = [];
     addEventListener("unhandledrejection", (e) => rejections.push(String(e.reason)));
     document.getElementById("prevented").addEventListener("click", (e) => e.preventDefault());
     const root = document.getElementById("shadow-host").attachShadow({ mode: "open" });
     root.innerHTML = '<a href="https://example.test/shadow?s=1" target="_blank"><b id="in-shadow">a link in a shadow root</b></a>';
     window.pageMarker = String(Math.random());
   </script>`,
);

function serveOpenerPages(t) {
  // One host table for both ports: the server routes by host name only.
  t.web.host("localhost", {
    "/": { body: openerPage },
    "/page2": { body: page("page2", `<main data-page="page2"><h1>page2</h1></main>`) },
    "*": { status: 404, body: page("not found", `<main data-page="not-found"></main>`) },
  });
}

async function openerSession(t, { site = GRANTED, env = {} } = {}) {
  serveOpenerPages(t);
  const session = await t.session({ env: { VORLAN_DESKTOP_URL: site, ...env }, waitForSite: false });
  await t.showsPage(session, site, "opener");
  const marker = await session.execute("return window.pageMarker");
  // The window is still on its page, and it is the same document (no reload, no navigation).
  const stays = async () => {
    t.assert.equal(await session.url(), site);
    t.assert.equal(await session.execute("return window.pageMarker ?? null"), marker);
    t.assert.equal((await session.handles()).length, 1);
  };
  return { session, stays };
}

// Clicks with the real X pointer, with modifier keys held (xdotool names: ctrl, shift, alt).
// `element` is a script expression that yields the element (it may be inside a shadow root).
async function pointerClick(t, session, element, { modifiers = [], button = 1 } = {}) {
  const [x, y] = await session.execute(
    `const e = ${element};
     const r = e.getBoundingClientRect();
     return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
  );
  const id = (await t.xdotool("search", "--onlyvisible", "--name", "^Vorlan$")).stdout.trim().split("\n")[0];
  t.assert.ok(id, "the window is on the display");
  const args = ["mousemove", "--window", id, String(x), String(y)];
  for (const key of modifiers) args.push("keydown", key);
  args.push("click", String(button));
  for (const key of [...modifiers].reverse()) args.push("keyup", key);
  const done = await t.xdotool(...args);
  t.assert.equal(done.code, 0, done.stderr);
}

const byId = (id) => `document.getElementById(${JSON.stringify(id)})`;

// After clicks that must open nothing, the marker link (a "_blank" https link) is taken over: once
// the handler has it, the earlier clicks have had their chance to reach the handler too.
async function onlyTheMarkerWasHandled(t, session, before = []) {
  await pointerClick(t, session, byId("marker"));
  const expected = [...before, MARKER];
  t.assert.deepEqual(await t.handledAtLeast(expected.length), expected);
  // A late hand-over would still show up here.
  await t.sleep(500);
  t.assert.deepEqual(t.desktop.handled(), expected);
}

// Calls a command through the page's bridge; {ok: answer} or {err: error text}.
function invoke(session, command, args) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__FROND_BRIDGE__.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: value === undefined ? "(undefined)" : value }),
       (error) => done({ err: typeof error === "string" ? error : "(not a text) " + String(error) }));`,
    command,
    args,
  );
}

// A private D-Bus session bus with the test file manager on it, for one case.
async function startFileManagerBus(t) {
  const dir = path.join(t.desktop.root, "bus");
  fs.mkdirSync(dir, { recursive: true });
  const address = `unix:path=${path.join(dir, "socket")}`;
  const env = { ...t.baseEnv, DBUS_SESSION_BUS_ADDRESS: address };
  const bus = startProcess("dbus-daemon", ["--session", "--nofork", "--nopidfile", `--address=${address}`, "--print-address=1"], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  const busOutput = collect(bus.stdout);
  const busErrors = collect(bus.stderr);
  const stop = [() => bus.stopGroup()];
  try {
    await t.waitFor("the session bus", () => {
      if (bus.exitCode !== null) throw new Error(`dbus-daemon ended: ${busErrors()}`);
      return busOutput().includes("\n");
    });
    const tool = t.tools.frond_test_file_manager;
    t.assert.ok(tool, "--tool frond_test_file_manager=<path> was not given");
    const log = path.join(dir, "file-manager.log");
    const manager = startProcess(tool, [], {
      env: { ...env, FROND_TEST_FILE_MANAGER_LOG: log },
      stdio: ["ignore", "pipe", "pipe"],
    });
    stop.unshift(() => manager.stopGroup());
    const managerOutput = collect(manager.stdout);
    const managerErrors = collect(manager.stderr);
    await t.waitFor("the test file manager", () => {
      if (manager.exitCode !== null) throw new Error(`file manager ended: ${managerErrors()}`);
      return managerOutput().includes("ready");
    });
    return {
      address,
      calls: () =>
        fs.existsSync(log)
          ? fs
              .readFileSync(log, "utf8")
              .split("\n")
              .filter(Boolean)
              .map((line) => JSON.parse(line))
          : [],
      stop: () => stop.forEach((f) => f()),
    };
  } catch (error) {
    stop.forEach((f) => f());
    throw error;
  }
}

export const cases = [
  {
    name: "a _blank link to the site, Ctrl- and Shift-clicked https links and a link in a shadow root open externally; the window stays",
    async run(t) {
      const { session, stays } = await openerSession(t);

      await pointerClick(t, session, byId("blank-self"));
      t.assert.deepEqual(await t.handledAtLeast(1), [`${GRANTED}page2`]);
      await stays();

      await pointerClick(t, session, byId("plain"), { modifiers: ["ctrl"] });
      const plain = "https://example.test/plain?q=a%20b&r=2#frag";
      t.assert.deepEqual(await t.handledAtLeast(2), [`${GRANTED}page2`, plain]);
      await stays();

      await pointerClick(t, session, byId("plain"), { modifiers: ["shift"] });
      t.assert.deepEqual(await t.handledAtLeast(3), [`${GRANTED}page2`, plain, plain]);
      await stays();

      // A Ctrl-click on a link on the site's own host is taken over as well.
      await pointerClick(t, session, byId("plain-self"), { modifiers: ["ctrl"] });
      t.assert.deepEqual(await t.handledAtLeast(4), [`${GRANTED}page2`, plain, plain, `${GRANTED}page2`]);
      await stays();

      // The click lands on an element inside the link inside the shadow root.
      await pointerClick(t, session, `document.getElementById("shadow-host").shadowRoot.getElementById("in-shadow")`);
      t.assert.deepEqual(await t.handledAtLeast(5), [
        `${GRANTED}page2`,
        plain,
        plain,
        `${GRANTED}page2`,
        "https://example.test/shadow?s=1",
      ]);
      await stays();

      t.assert.deepEqual(await session.execute("return window.rejections"), []);
      t.assert.equal(t.web.seen("example.test").length, 0, "nothing was loaded from the linked host");
    },
  },
  {
    name: "a prevented click, a _blank ftp link and Alt-clicks are left to the web view",
    async run(t) {
      const { session, stays } = await openerSession(t);

      await pointerClick(t, session, byId("prevented"));
      await stays();

      // Not a scheme the opener takes: left to the web view, whose new-window request is dropped.
      await pointerClick(t, session, byId("ftp"));
      await stays();

      // Alt on a "_blank" link: the web view asks for a new window, which is dropped.
      await pointerClick(t, session, byId("blank-self"), { modifiers: ["alt"] });
      await stays();

      await onlyTheMarkerWasHandled(t, session);
      await stays();

      // Alt on an ordinary link: the web view follows it in the window, as a plain click would.
      await pointerClick(t, session, byId("plain-self"), { modifiers: ["alt"] });
      await t.showsPage(session, `${GRANTED}page2`, "page2");
      t.assert.deepEqual(t.desktop.handled(), [MARKER]);
    },
  },
  {
    name: "from an ungranted origin the link script's call is refused and the click does nothing",
    async run(t) {
      const { session, stays } = await openerSession(t, { site: UNGRANTED });
      await pointerClick(t, session, byId("blank-self"));
      await pointerClick(t, session, byId("plain"), { modifiers: ["ctrl"] });
      const refusal = "Command plugin:opener|open_url not allowed by ACL";
      await t.waitFor("both refusals in the page", async () => {
        const seen = await session.execute("return window.rejections");
        return seen.length >= 2 ? seen : false;
      });
      t.assert.deepEqual(await session.execute("return window.rejections"), [refusal, refusal]);
      await stays();
      t.assert.deepEqual(await invoke(session, "plugin:opener|open_url", { url: "https://example.test/direct" }), {
        err: refusal,
      });
      // A navigation off the host is handed over by the navigation policy: the one hand-over.
      const foreign = "http://foreign.test/marker";
      await session.execute(`location.href = arguments[0]`, foreign);
      t.assert.deepEqual(await t.handledAtLeast(1), [foreign]);
      await t.sleep(500);
      t.assert.deepEqual(t.desktop.handled(), [foreign]);
    },
  },
  {
    name: "open_url and open_path from the page: answers and refusals",
    async run(t) {
      const { session, stays } = await openerSession(t);
      const url = "https://example.test/path?q=a%20b&r=%C3%A9#frag-ment";
      t.assert.deepEqual(await invoke(session, "plugin:opener|open_url", { url }), { ok: null });
      t.assert.deepEqual(await t.handledAtLeast(1), [url]);

      const refused = [
        [{ url: "ftp://x" }, "Not allowed to open url ftp://x"],
        [{ url: "file:///etc/hostname" }, "Not allowed to open url file:///etc/hostname"],
        [{ url: "HTTPS://x" }, "Not allowed to open url HTTPS://x"],
        [{ url: "https://example.test/", with: "firefox" }, "Not allowed to open url https://example.test/ with firefox"],
      ];
      for (const [args, text] of refused) {
        t.assert.deepEqual(await invoke(session, "plugin:opener|open_url", args), { err: text }, JSON.stringify(args));
      }
      t.assert.deepEqual(await invoke(session, "plugin:opener|open_path", { path: "/tmp" }), {
        err: "Command plugin:opener|open_path not allowed by ACL",
      });
      t.assert.deepEqual(await invoke(session, "plugin:opener|open_url", {}), {
        err: "invalid args `url` for command `open_url`: command open_url missing required key url",
      });

      const mail = "mailto:someone@example.test?subject=Fern%20fronds";
      t.assert.deepEqual(await invoke(session, "plugin:opener|open_url", { url: mail }), { ok: null });
      t.assert.deepEqual(await t.handledAtLeast(2), [url, mail]);
      await t.sleep(500);
      t.assert.deepEqual(t.desktop.handled(), [url, mail]);
      await stays();
    },
  },
  {
    name: "reveal_item_in_dir reaches the file manager in one ShowItems call; empty list and root",
    async run(t) {
      const folder = path.join(t.desktop.root, "reveal folder");
      fs.mkdirSync(folder);
      const files = ["first file.txt", "second.txt"].map((name) => path.join(folder, name));
      for (const file of files) fs.writeFileSync(file, "x");

      const bus = await startFileManagerBus(t);
      let session;
      try {
        ({ session } = await openerSession(t, { env: { DBUS_SESSION_BUS_ADDRESS: bus.address } }));
        t.assert.deepEqual(await invoke(session, "plugin:opener|reveal_item_in_dir", { paths: files }), { ok: null });
        t.assert.deepEqual(bus.calls(), [
          { method: "ShowItems", uris: files.map((f) => pathToFileURL(f).href), startup_id: "" },
        ]);

        t.assert.deepEqual(await invoke(session, "plugin:opener|reveal_item_in_dir", { paths: [] }), { ok: null });
        t.assert.deepEqual(await invoke(session, "plugin:opener|reveal_item_in_dir", { paths: ["/"] }), {
          err: "Path doesn't have a parent: /",
        });
        t.assert.deepEqual(
          await invoke(session, "plugin:opener|reveal_item_in_dir", { paths: [files[0], path.join(folder, "missing")] }),
          { err: "path doesn't exist" },
        );
        t.assert.deepEqual(await invoke(session, "plugin:opener|reveal_item_in_dir", { paths: [""] }), {
          err: "cannot make an empty path absolute",
        });
        t.assert.equal(bus.calls().length, 1, "only the first call reached the file manager");
        t.assert.deepEqual(t.desktop.handled(), []);
      } finally {
        if (session) {
          try {
            await session.close();
          } catch {
            // the program may already be gone
          }
        }
        bus.stop();
      }
    },
  },
  {
    name: "reveal_item_in_dir without a file manager opens the folder with its default handler",
    async run(t) {
      const folder = path.join(t.desktop.root, "no-manager");
      fs.mkdirSync(folder);
      const file = path.join(folder, "item.txt");
      fs.writeFileSync(file, "x");
      // The recording handler is also the default for folders.
      const mimeapps = path.join(t.desktop.env.XDG_CONFIG_HOME, "mimeapps.list");
      fs.writeFileSync(
        mimeapps,
        fs.readFileSync(mimeapps, "utf8") +
          "inode/directory=frond-e2e-recorder.desktop\n[Added Associations]\ninode/directory=frond-e2e-recorder.desktop;\n",
      );
      // No session bus at all (the run's default): no file manager can answer.
      const { session } = await openerSession(t);
      t.assert.deepEqual(await invoke(session, "plugin:opener|reveal_item_in_dir", { paths: [file] }), { ok: null });
      // GIO hands a local folder to a "%u" handler as its path.
      const [handled] = await t.handledAtLeast(1);
      t.assert.ok([folder, pathToFileURL(folder).href].includes(handled), `the folder was opened, not ${handled}`);
      await t.sleep(500);
      t.assert.equal(t.desktop.handled().length, 1);
    },
  },
];
