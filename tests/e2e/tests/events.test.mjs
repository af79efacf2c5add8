// Events in the real program: listen, unlisten, emit and emit_to between the page and the shell,
// the shell's own window events (resize, move, focus, blur, theme, scale, close-requested) and files
// dragged onto the window. Pages are served as http://localhost:3000/ (a granted origin, through
// the loopback proxy); other.example is a host that no grant covers. Theme and scale changes come
// from a real XSETTINGS manager (xsettingsd).
//
// The page records every event it receives in window.__ev.got as {tag, event, payload, id}; `tag`
// names the listener. Scripts that the shell runs in the page are delivered in the order they were
// sent, so once a later event has arrived every earlier one has too.
import fs from "node:fs";
import path from "node:path";

import { collect, startProcess } from "../lib/processes.mjs";
import { page } from "../lib/web.mjs";

const ORIGIN = "http://localhost:3000";
const MAIN = { kind: "WebviewWindow", label: "main" };

const RECORDER = `<script>
  window.pageMarker = String(Math.random());
  window.__ev = {
    got: [],
    handlers: {},
    listen(event, target, tag) {
      const b = window.__FROND_BRIDGE__;
      const handler = b.transformCallback((e) => window.__ev.got.push({ tag, event: e.event, payload: e.payload, id: e.id }));
      window.__ev.handlers[tag] = handler;
      return b.invoke("plugin:event|listen", { event, target, handler });
    },
  };
</script>`;

const eventsPage = (name, body = "") =>
  page(`${name} page`, `<main data-page="${name}"><h1>${name}</h1>${body}</main>${RECORDER}`);

// Pages for the program run without WebDriver: they listen by themselves and report what happens
// to the test server (GET /report?what=...).
const selfListening = (name, script) =>
  page(
    `${name} page`,
    `<main data-page="${name}"><h1>${name}</h1></main>
     <script>
       const b = window.__FROND_BRIDGE__;
       const report = (what) => fetch("/report?" + new URLSearchParams({ what }));
       const listen = (event, target, fn) =>
         b.invoke("plugin:event|listen", { event, target, handler: b.transformCallback(fn) });
       ${script}
     </script>`,
  );

function installPages(t, reports) {
  t.web.host("localhost", {
    "/": { body: eventsPage("events") },
    // Listens for close requests to the main window; the first one makes it stop listening.
    "/close-listener": {
      body: selfListening(
        "close-listener",
        `listen("frond://close-requested", { kind: "Window", label: "main" }, (e) => {
           report("close-requested " + e.event + " " + JSON.stringify(e.payload));
           b.invoke("plugin:event|unlisten", { event: "frond://close-requested", eventId: e.id })
             .then(() => report("unlistened"), (error) => report("unlisten failed " + error));
         }).then(() => report("listening"), (error) => report("listen failed " + error));`,
      ),
    },
    // Listens for close requests, and leaves for another page on the first one: the new document
    // has no listener, so the next close ends the program.
    "/close-then-leave": {
      body: selfListening(
        "close-then-leave",
        `listen("frond://close-requested", { kind: "Any" }, () => { location.href = "/after-leave"; })
           .then(() => report("listening"), (error) => report("listen failed " + error));`,
      ),
    },
    "/after-leave": { body: selfListening("after-leave", `report("arrived");`) },
    // Listeners that a close request of the main window does not reach.
    "/other-listeners": {
      body: selfListening(
        "other-listeners",
        `Promise.all([
           listen("frond://close-requested", { kind: "Window", label: "other" }, () => report("wrongly delivered")),
           listen("frond://resize", MAIN_TARGET, () => {}),
           listen("close-requested", { kind: "Any" }, () => report("wrongly delivered")),
         ]).then(() => report("listening"), (error) => report("listen failed " + error));`.replace(
          "MAIN_TARGET",
          JSON.stringify(MAIN),
        ),
      ),
    },
    "/report": ({ res, url }) => {
      reports.push(url.searchParams.get("what"));
      res.writeHead(204, { "Access-Control-Allow-Origin": "*" }).end();
    },
    "*": { status: 404, body: eventsPage("not-found") },
  });
  t.web.host("other.example", { "*": { body: eventsPage("other") } });
}

async function open(t, { site = `${ORIGIN}/`, name = "events", env = {} } = {}) {
  installPages(t, []);
  const session = await t.session({ env: { VORLAN_DESKTOP_URL: site, ...env }, waitForSite: false });
  await t.showsPage(session, site, name);
  return session;
}

// Runs `body` (an async function body) in the page; answers {ok, value}.
async function inPage(session, body, ...args) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, value: String(error) }));`,
    ...args,
  );
}

const invoke = (session, cmd, payload = {}) =>
  inPage(session, "return window.__FROND_BRIDGE__.invoke(args[0], args[1]);", cmd, payload);

async function listen(t, session, event, target, tag) {
  const answer = await inPage(session, "return window.__ev.listen(args[0], args[1], args[2]);", event, target, tag);
  t.assert.ok(answer.ok, `listen ${event} as ${tag}: ${answer.value}`);
  t.assert.equal(typeof answer.value, "number");
  return answer.value;
}

const received = (session) => session.execute("return window.__ev.got");
const clearReceived = (session) => session.execute("window.__ev.got.length = 0");

// Emits a fence event to a listener of its own and waits for it: everything sent before has then
// been delivered.
let fences = 0;
async function fence(t, session) {
  fences += 1;
  const event = `e2e-fence-${fences}`;
  await listen(t, session, event, { kind: "Any" }, "fence");
  t.assert.deepEqual(await invoke(session, "plugin:event|emit", { event, payload: fences }), { ok: true, value: null });
  await t.waitFor(`fence ${fences}`, async () => (await received(session)).some((e) => e.event === event));
  return (await received(session)).filter((e) => e.tag !== "fence");
}

async function mainWindowId(t) {
  return t.waitFor("the main window", async () => {
    const found = await t.xdotool("search", "--onlyvisible", "--name", "^Vorlan$");
    return found.stdout.trim().split("\n").filter(Boolean)[0] ?? false;
  });
}

async function mainWindowOf(t, program) {
  return t.waitFor("the main window", async () => {
    for (const id of await t.windowsOf(program.pid)) {
      if ((await t.xdotool("getwindowname", id)).stdout.trim() === "Vorlan") return id;
    }
    return false;
  });
}

async function geometry(t, id) {
  const { stdout } = await t.xdotool("getwindowgeometry", "--shell", id);
  return Object.fromEntries(
    stdout
      .trim()
      .split("\n")
      .map((line) => line.split("="))
      .map(([key, value]) => [key, Number(value)]),
  );
}

// Every JSON type, and texts that must survive the trip into a script.
const PAYLOADS = [
  null,
  true,
  false,
  0,
  42,
  -1.5,
  9007199254740991,
  1e300,
  "",
  "quotes ' \" \\ </script> and line breaks \n \r \u2028 \u2029, ünïcödé, 🌿",
  [],
  [1, "two", null, [false, { three: 3 }]],
  {},
  { nested: { list: [1, 2, { deep: "x" }], empty: {} }, "key with space": 1, "'": "\"" },
];

const LISTENERS = [
  ["any", { kind: "Any" }],
  ["anyLabel:main", { kind: "AnyLabel", label: "main" }],
  ["app", { kind: "App" }],
  ["window:main", { kind: "Window", label: "main" }],
  ["webview:main", { kind: "Webview", label: "main" }],
  ["webviewWindow:main", { kind: "WebviewWindow", label: "main" }],
  ["window:other", { kind: "Window", label: "other" }],
  ["anyLabel:other", { kind: "AnyLabel", label: "other" }],
];

// emit_to target -> the listeners it reaches.
const ALL = LISTENERS.map(([tag]) => tag);
const EMIT_TO = [
  [{ kind: "Any" }, ALL],
  [{ kind: "AnyLabel", label: "main" }, ["any", "anyLabel:main", "window:main", "webview:main", "webviewWindow:main"]],
  [{ kind: "App" }, ["any", "app"]],
  [{ kind: "Window", label: "main" }, ["any", "anyLabel:main", "window:main", "webviewWindow:main"]],
  [{ kind: "Webview", label: "main" }, ["any", "anyLabel:main", "webview:main", "webviewWindow:main"]],
  [{ kind: "WebviewWindow", label: "main" }, ["any", "anyLabel:main", "window:main", "webview:main", "webviewWindow:main"]],
  [{ kind: "Window", label: "other" }, ["any", "window:other", "anyLabel:other"]],
  [{ kind: "WebviewWindow", label: "Main" }, ["any"]],
];

export const cases = [
  {
    name: "listen and emit: payloads of every JSON type arrive as sent, with the listener's id",
    async run(t) {
      const session = await open(t);
      const id = await listen(t, session, "e2e:round-trip/1_a-b", { kind: "Any" }, "trip");
      for (const payload of PAYLOADS) {
        const answer = await invoke(session, "plugin:event|emit", { event: "e2e:round-trip/1_a-b", payload });
        t.assert.deepEqual(answer, { ok: true, value: null }, `emit ${JSON.stringify(payload)}`);
      }
      // Without a payload the listeners receive null.
      t.assert.deepEqual(await invoke(session, "plugin:event|emit", { event: "e2e:round-trip/1_a-b" }), { ok: true, value: null });
      const got = await fence(t, session);
      t.assert.deepEqual(
        got,
        [...PAYLOADS, null].map((payload) => ({ tag: "trip", event: "e2e:round-trip/1_a-b", payload, id })),
      );
      // Nobody listens to this one: emitting it is still fine.
      t.assert.deepEqual(await invoke(session, "plugin:event|emit", { event: "nobody", payload: 1 }), { ok: true, value: null });
    },
  },
  {
    name: "emit_to reaches only the listeners whose target matches; emit reaches all",
    async run(t) {
      const session = await open(t);
      for (const [tag, target] of LISTENERS) await listen(t, session, "e2e-target", target, tag);
      for (const [index, [target]] of EMIT_TO.entries()) {
        const answer = await invoke(session, "plugin:event|emit_to", { target, event: "e2e-target", payload: index });
        t.assert.deepEqual(answer, { ok: true, value: null }, JSON.stringify(target));
      }
      t.assert.deepEqual(await invoke(session, "plugin:event|emit", { event: "e2e-target", payload: "all" }), { ok: true, value: null });
      const got = await fence(t, session);
      for (const [index, [target, expected]] of EMIT_TO.entries()) {
        const tags = got.filter((e) => e.payload === index).map((e) => e.tag);
        t.assert.deepEqual(tags.sort(), [...expected].sort(), `emit_to ${JSON.stringify(target)}`);
      }
      t.assert.deepEqual(got.filter((e) => e.payload === "all").map((e) => e.tag).sort(), [...ALL].sort());
      // A target without its label is an argument error.
      const bad = await invoke(session, "plugin:event|emit_to", { target: { kind: "Window" }, event: "e2e-target" });
      t.assert.equal(bad.ok, false);
      t.assert.match(bad.value, /^invalid args `target` for command `emit_to`: /);
    },
  },
  {
    name: "unlisten stops delivery to that listener only; bad event names fail with the name error",
    async run(t) {
      const session = await open(t);
      const first = await listen(t, session, "e2e-unlisten", { kind: "Any" }, "first");
      const second = await listen(t, session, "e2e-unlisten", { kind: "Any" }, "second");
      t.assert.notEqual(first, second);
      await invoke(session, "plugin:event|emit", { event: "e2e-unlisten", payload: 1 });
      t.assert.deepEqual(
        (await fence(t, session)).map((e) => [e.tag, e.payload, e.id]),
        [["first", 1, first], ["second", 1, second]],
      );
      t.assert.deepEqual(await invoke(session, "plugin:event|unlisten", { event: "e2e-unlisten", eventId: first }), { ok: true, value: null });
      await clearReceived(session);
      await invoke(session, "plugin:event|emit", { event: "e2e-unlisten", payload: 2 });
      t.assert.deepEqual((await fence(t, session)).map((e) => [e.tag, e.payload]), [["second", 2]]);
      // The page's registry entry and the listener's callback are gone.
      const page = await session.execute(
        `const entry = window.__internal_unstable_listeners_object_id__["e2e-unlisten"];
         return [Object.getOwnPropertyNames(entry), window.__FROND_BRIDGE__.callbacks.has(window.__ev.handlers.first),
                 window.__FROND_BRIDGE__.callbacks.has(window.__ev.handlers.second)];`,
      );
      t.assert.deepEqual(page, [[String(second)], false, true]);

      const reason = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
      for (const name of ["a b", "a.b"]) {
        const answer = await inPage(
          session,
          `return window.__FROND_BRIDGE__.invoke("plugin:event|listen", { event: args[0], target: { kind: "Any" },
             handler: window.__FROND_BRIDGE__.transformCallback(() => {}) });`,
          name,
        );
        t.assert.deepEqual(answer, { ok: false, value: `invalid args \`event\` for command \`listen\`: ${reason}` }, name);
      }
    },
  },
  {
    name: "a page of a host that no grant covers is refused the event commands",
    async run(t) {
      const session = await open(t, { site: "http://other.example/", name: "other" });
      for (const [cmd, payload] of [
        ["plugin:event|listen", { event: "x", target: { kind: "Any" }, handler: 1 }],
        ["plugin:event|unlisten", { event: "x", eventId: 1 }],
        ["plugin:event|emit", { event: "x" }],
        ["plugin:event|emit_to", { target: { kind: "Any" }, event: "x" }],
      ]) {
        t.assert.deepEqual(await invoke(session, cmd, payload), { ok: false, value: `Command ${cmd} not allowed by ACL` });
      }
    },
  },
  {
    name: "resize and move deliver the new inner size and position in physical pixels",
    async run(t) {
      const session = await open(t);
      for (const event of ["frond://resize", "frond://move"]) {
        await listen(t, session, event, MAIN, "main");
        await listen(t, session, event, { kind: "Window", label: "other" }, "other");
      }
      const id = await mainWindowId(t);
      await t.xdotool("windowsize", id, "1000", "700");
      await t.waitFor("resize to 1000 x 700", async () =>
        (await received(session)).some((e) => e.event === "frond://resize" && e.payload.width === 1000 && e.payload.height === 700),
      );
      await t.xdotool("windowmove", id, "123", "81");
      await t.waitFor("move to 123, 81", async () =>
        (await received(session)).some((e) => e.event === "frond://move" && e.payload.x === 123 && e.payload.y === 81),
      );
      const got = await fence(t, session);
      t.assert.ok(got.every((e) => e.tag === "main"), "no event for the window labelled other");
      for (const e of got) {
        const keys = e.event === "frond://resize" ? ["height", "width"] : ["x", "y"];
        t.assert.deepEqual(Object.keys(e.payload).sort(), keys, JSON.stringify(e));
        t.assert.ok(Object.values(e.payload).every(Number.isInteger), JSON.stringify(e));
      }
      // The last of each agrees with the window's own account and with the page.
      const last = (event) => got.filter((e) => e.event === event).at(-1).payload;
      t.assert.deepEqual(last("frond://resize"), { width: 1000, height: 700 });
      t.assert.deepEqual(last("frond://move"), { x: 123, y: 81 });
      t.assert.deepEqual(await invoke(session, "plugin:window|inner_size"), { ok: true, value: { width: 1000, height: 700 } });
      t.assert.deepEqual(await invoke(session, "plugin:window|outer_position"), { ok: true, value: { x: 123, y: 81 } });
      t.assert.deepEqual(await session.execute("return [innerWidth, innerHeight]"), [1000, 700]);
    },
  },
  {
    name: "at scale factor 2 the resize and move payloads are physical pixels",
    async run(t) {
      const session = await open(t, { env: { GDK_SCALE: "2" } });
      t.assert.equal(await session.execute("return devicePixelRatio"), 2);
      await listen(t, session, "frond://resize", MAIN, "main");
      await listen(t, session, "frond://move", MAIN, "main");
      const id = await mainWindowId(t);
      // X window sizes are physical: 1800 x 1300 is 900 x 650 logical.
      await t.xdotool("windowsize", id, "1800", "1300");
      await t.waitFor("resize to 1800 x 1300", async () =>
        (await received(session)).some((e) => e.event === "frond://resize" && e.payload.width === 1800 && e.payload.height === 1300),
      );
      await t.xdotool("windowmove", id, "60", "40");
      await t.waitFor("move to 60, 40", async () =>
        (await received(session)).some((e) => e.event === "frond://move" && e.payload.x === 60 && e.payload.y === 40),
      );
      t.assert.deepEqual(await session.execute("return [innerWidth, innerHeight]"), [900, 650]);
    },
  },
  {
    name: "focus and blur follow the keyboard focus",
    async run(t) {
      const probeTool = t.tools.frond_drop_probe;
      t.assert.ok(probeTool, "--tool frond_drop_probe=<path> was not given");
      const session = await open(t);
      await listen(t, session, "frond://focus", MAIN, "main");
      await listen(t, session, "frond://blur", MAIN, "main");
      // Another window to give the focus to.
      const other = startProcess(probeTool, ["--x", "1350", "--y", "20", "--width", "200", "--height", "150"], {
        env: { ...t.baseEnv },
        stdio: ["ignore", "pipe", "pipe"],
      });
      const otherOutput = collect(other.stdout);
      try {
        await t.waitFor("the other window", () => otherOutput().includes("ready"));
        const otherId = (await t.xdotool("search", "--onlyvisible", "--name", "^frond drop probe$")).stdout.trim();
        t.assert.ok(otherId, "the other window is on the display");
        const id = await mainWindowId(t);
        const count = async (event) => (await received(session)).filter((e) => e.event === event).length;
        const focusTo = async (windowId, event, what) => {
          const before = await count(event);
          const done = await t.xdotool("windowfocus", "--sync", windowId);
          t.assert.equal(done.code, 0, done.stderr);
          await t.waitFor(what, async () => (await count(event)) > before);
        };
        await t.xdotool("windowfocus", "--sync", id);
        await focusTo(otherId, "frond://blur", "blur when the other window takes the focus");
        t.assert.deepEqual(await invoke(session, "plugin:window|is_focused"), { ok: true, value: false });
        await focusTo(id, "frond://focus", "focus when the window gets it back");
        t.assert.deepEqual(await invoke(session, "plugin:window|is_focused"), { ok: true, value: true });
        await focusTo(otherId, "frond://blur", "blur again");
        const got = await fence(t, session);
        t.assert.ok(got.every((e) => e.payload === null), JSON.stringify(got));
        // Focus and blur alternate.
        const order = got.map((e) => e.event).filter((e, i, all) => i === 0 || e !== all[i - 1]);
        t.assert.deepEqual(order.slice(-3), ["frond://blur", "frond://focus", "frond://blur"]);
      } finally {
        other.stopGroup();
      }
    },
  },
  {
    name: "theme-changed tells light and dark when the desktop's theme changes",
    async run(t) {
      // The desktop's settings come from an XSETTINGS manager, as on a real desktop.
      const config = path.join(t.desktop.root, "xsettingsd.conf");
      const setTheme = (name) => fs.writeFileSync(config, `Net/ThemeName "${name}"\n`);
      setTheme("Adwaita");
      const settings = startProcess("xsettingsd", ["-c", config], { env: { ...t.baseEnv }, stdio: ["ignore", "ignore", "pipe"] });
      try {
        await t.sleep(300); // the manager takes the display's settings selection
        const session = await open(t);
        await listen(t, session, "frond://theme-changed", MAIN, "main");
        const themes = async () => (await received(session)).filter((e) => e.event === "frond://theme-changed").map((e) => e.payload);
        for (const [name, expected, count] of [["Adwaita-dark", "dark", 1], ["Adwaita", "light", 2]]) {
          setTheme(name);
          process.kill(settings.pid, "SIGHUP");
          await t.waitFor(`theme-changed ${expected}`, async () => (await themes()).length >= count);
          t.assert.equal((await themes()).at(-1), expected);
          t.assert.deepEqual(await invoke(session, "plugin:window|theme"), { ok: true, value: expected });
        }
        t.assert.deepEqual(await themes(), ["dark", "light"]);
      } finally {
        settings.stopGroup();
      }
    },
  },
  {
    name: "scale-change tells the new scale factor and inner size when the desktop's scale changes",
    async run(t) {
      const config = path.join(t.desktop.root, "xsettingsd.conf");
      const setScale = (factor) => fs.writeFileSync(config, `Gdk/WindowScalingFactor ${factor}\n`);
      setScale(1);
      const settings = startProcess("xsettingsd", ["-c", config], { env: { ...t.baseEnv }, stdio: ["ignore", "ignore", "pipe"] });
      try {
        await t.sleep(300);
        const session = await open(t);
        await listen(t, session, "frond://scale-change", MAIN, "main");
        // The window keeps its logical size (1280 x 800): in physical pixels it doubles, and back.
        for (const [factor, size, count] of [[2, { width: 2560, height: 1600 }, 1], [1, { width: 1280, height: 800 }, 2]]) {
          setScale(factor);
          process.kill(settings.pid, "SIGHUP");
          const changes = await t.waitFor(`scale-change to ${factor}`, async () => {
            const got = (await received(session)).filter((e) => e.event === "frond://scale-change");
            return got.length >= count ? got : false;
          });
          t.assert.deepEqual(changes.at(-1).payload, { scaleFactor: factor, size });
          t.assert.deepEqual(await invoke(session, "plugin:window|scale_factor"), { ok: true, value: factor });
          t.assert.equal(await session.execute("return devicePixelRatio"), factor);
        }
      } finally {
        settings.stopGroup();
      }
    },
  },
  {
    name: "close: a close-requested listener keeps the window open and gets null; without one the program ends with 0",
    async run(t) {
      const reports = [];
      installPages(t, reports);
      const program = t.launch({ env: { VORLAN_DESKTOP_URL: `${ORIGIN}/close-listener` } });
      let exited = null;
      program.exited.then((status) => (exited = status));
      const id = await mainWindowOf(t, program);
      await t.waitFor("the page to listen", () => reports.includes("listening"));

      await t.closeWindow(id);
      await t.waitFor("the close request to reach the page", () => reports.includes("unlistened"));
      t.assert.deepEqual(reports, ["listening", "close-requested frond://close-requested null", "unlistened"]);
      t.assert.equal(exited, null, "the program still runs");
      t.assert.ok((await t.windowsOf(program.pid)).includes(id), "the window is still open");

      // The page stopped listening: the next close request closes the window and ends the program.
      await t.closeWindow(id);
      const { code, signal } = await program.exited;
      t.assert.equal(signal, null);
      t.assert.equal(code, 0);
      t.assert.equal(program.stderr(), "");
      t.assert.equal(reports.filter((r) => r.startsWith("close-requested")).length, 1);
    },
  },
  {
    name: "close: listeners that a close request of the main window does not reach do not keep it open",
    async run(t) {
      const reports = [];
      installPages(t, reports);
      const program = t.launch({ env: { VORLAN_DESKTOP_URL: `${ORIGIN}/other-listeners` } });
      const id = await mainWindowOf(t, program);
      await t.waitFor("the page to listen", () => reports.includes("listening"));
      await t.closeWindow(id);
      const { code, signal } = await program.exited;
      t.assert.equal(signal, null);
      t.assert.equal(code, 0);
      t.assert.equal(program.stderr(), "");
      t.assert.ok(!reports.includes("wrongly delivered"), JSON.stringify(reports));
    },
  },
  {
    name: "close: a listener of a page that has been left no longer keeps the window open",
    async run(t) {
      const reports = [];
      installPages(t, reports);
      const program = t.launch({ env: { VORLAN_DESKTOP_URL: `${ORIGIN}/close-then-leave` } });
      let exited = null;
      program.exited.then((status) => (exited = status));
      const id = await mainWindowOf(t, program);
      await t.waitFor("the page to listen", () => reports.includes("listening"));
      await t.closeWindow(id); // kept open; the page goes to /after-leave
      await t.waitFor("the next page", () => reports.includes("arrived"));
      t.assert.equal(exited, null, "the first close request was left to the page");
      await t.closeWindow(id);
      const { code } = await program.exited;
      t.assert.equal(code, 0);
    },
  },
  {
    name: "dropping two files delivers drag-enter, drag-over and one drag-drop with both paths; the page stays",
    timeout: 120000,
    async run(t) {
      const dragSource = t.tools.frond_drag_source;
      t.assert.ok(dragSource, "--tool frond_drag_source=<path> was not given");
      const files = [path.join(t.desktop.root, "first file.txt"), path.join(t.desktop.root, "zweite-ä.png")];
      for (const file of files) fs.writeFileSync(file, "dropped onto the window\n");

      const session = await open(t);
      for (const suffix of ["drag-enter", "drag-over", "drag-drop", "drag-leave"]) {
        await listen(t, session, `frond://${suffix}`, MAIN, "main");
      }
      const marker = await session.execute("return window.pageMarker");
      const id = await mainWindowId(t);
      const origin = await geometry(t, id);
      const [dx, dy] = [300, 200];

      const drop = await runDragSource(t, dragSource, ["--files", files.join(","), "--to-x", String(origin.X + dx), "--to-y", String(origin.Y + dy)]);
      t.assert.equal(drop.code, 0, drop.stderr);
      t.assert.match(drop.stdout, /^dropped 2 files/);
      await t.waitFor("the drop", async () => (await received(session)).some((e) => e.event === "frond://drag-drop"));
      const got = await fence(t, session);
      const events = got.map((e) => e.event);

      t.assert.equal(events[0], "frond://drag-enter", events.join(" "));
      t.assert.deepEqual(got[0].payload.paths, files);
      t.assert.deepEqual(Object.keys(got[0].payload.position).sort(), ["x", "y"]);
      const overs = got.filter((e) => e.event === "frond://drag-over");
      t.assert.ok(overs.length >= 1, "at least one drag-over");
      for (const over of overs) {
        t.assert.deepEqual(Object.keys(over.payload), ["position"], JSON.stringify(over));
        t.assert.ok(Number.isInteger(over.payload.position.x) && Number.isInteger(over.payload.position.y));
      }
      const drops = got.filter((e) => e.event === "frond://drag-drop");
      t.assert.equal(drops.length, 1, events.join(" "));
      t.assert.deepEqual(drops[0].payload, { paths: files, position: { x: dx, y: dy } });
      t.assert.equal(events.at(-1), "frond://drag-drop", events.join(" "));
      t.assert.ok(!events.includes("frond://drag-leave"), "no drag-leave for a drop");

      // The web view did not open the file: same address, same document.
      t.assert.equal(await session.url(), `${ORIGIN}/`);
      t.assert.equal(await session.execute("return window.pageMarker ?? null"), marker);
      t.assert.equal(await session.execute("return document.querySelector('main')?.dataset.page ?? null"), "events");

      // A drag that leaves again: enter with the paths, then drag-leave with null, and no drop.
      await clearReceived(session);
      const leave = await runDragSource(t, dragSource, [
        "--files", files.join(","), "--to-x", String(origin.X + dx), "--to-y", String(origin.Y + dy), "--leave",
      ]);
      t.assert.equal(leave.code, 0, leave.stderr);
      t.assert.match(leave.stdout, /left without a drop/);
      await t.waitFor("the leave", async () => (await received(session)).some((e) => e.event === "frond://drag-leave"));
      const left = await fence(t, session);
      const leftEvents = left.map((e) => e.event);
      t.assert.equal(leftEvents[0], "frond://drag-enter", leftEvents.join(" "));
      t.assert.deepEqual(left[0].payload.paths, files);
      t.assert.deepEqual(leftEvents.filter((e) => e === "frond://drag-leave").length, 1);
      t.assert.equal(left.at(-1).event, "frond://drag-leave");
      t.assert.equal(left.at(-1).payload, null);
      t.assert.ok(!leftEvents.includes("frond://drag-drop"), leftEvents.join(" "));
      t.assert.equal(await session.execute("return window.pageMarker ?? null"), marker);
    },
  },
];

async function runDragSource(t, tool, args) {
  const { run } = await import("../lib/processes.mjs");
  return run(tool, args, { env: { ...t.baseEnv } });
}
