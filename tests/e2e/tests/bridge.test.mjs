// The script bridge in the real program: pages of http://localhost:3000 (a granted origin, served
// through the loopback proxy) call the shell's commands through both transports.
//
// Transports: a page served as it is uses the custom protocol (fetch to ipc://localhost/...). A
// page served with a content security policy that allows no connection to ipc: makes that fetch
// fail, so the bridge switches to the message transport (window.ipc.postMessage, through the relay
// world) and every later call carries customProtocolIpcBlocked: true.
//
// Observation: a page-side fetch wrapper (installed by the cases through WebDriver) records every
// fetch the bridge makes, with the response marker and body, so that a case can tell which path an
// answer took (a channel data fetch, a refused drag) without any hook in the program.
import { startProcess } from "../lib/processes.mjs";
import { page } from "../lib/web.mjs";

const ORIGIN = "http://localhost:3000";
const OTHER = "http://other.example";
const CHANNEL_FETCH_URL = "ipc://localhost/plugin%3A__frond_channel__%7Cfetch";

// A content security policy under which fetch() to ipc: fails.
const NO_IPC = { "Content-Security-Policy": "connect-src 'self'" };

const bridgePage = (name, body = "", head = "") =>
  page(`${name} page`, `<main data-page="${name}"><h1>${name}</h1>${body}</main>`, { head });

// The frames report what their invoke gave to the parent page.
const frameScript = (transport) => `<script>
  window.__FROND_BRIDGE__.invoke("plugin:app|version").then(
    (value) => parent.postMessage({ transport: "${transport}", ok: true, value }, "*"),
    (error) => parent.postMessage({ transport: "${transport}", ok: false, value: String(error) }, "*"));
</script>`;

function installPages(t) {
  const plain = (name, body, head) => ({ body: bridgePage(name, body, head) });
  t.web.host("localhost", {
    "/": plain("bridge"),
    "/message": { headers: NO_IPC, body: bridgePage("bridge-message") },
    "/frames": plain(
      "frames",
      `<iframe id="protocol" src="${OTHER}/frame"></iframe><iframe id="message" src="${OTHER}/frame-message"></iframe>`,
      `<script>
         window.frameResults = [];
         addEventListener("message", (e) => { if (e.data && e.data.transport) window.frameResults.push(e.data); });
       </script>`,
    ),
    "/drag": plain(
      "drag",
      `<div id="region" data-frond-drag-region style="width:600px;height:300px;background:#cde">drag here</div>`,
    ),
    "*": { status: 404, body: bridgePage("not-found") },
  });
  t.web.host("other.example", {
    "/": plain("other"),
    "/message": { headers: NO_IPC, body: bridgePage("other-message") },
    "/frame": { body: page("frame", `<p>frame</p>${frameScript("custom-protocol")}`) },
    "/frame-message": { headers: NO_IPC, body: page("frame", `<p>frame</p>${frameScript("message")}`) },
  });
}

async function open(t, address, name, { site = `${ORIGIN}/`, env = {} } = {}) {
  installPages(t);
  const session = await t.session({ env: { VORLAN_DESKTOP_URL: site, ...env }, waitForSite: false });
  if (address !== site) await session.navigate(address);
  await t.showsPage(session, address, name);
  return session;
}

// Page side: the fetch recorder.
const INSTALL_RECORDER = `
  if (!window.__e2e) {
    window.__e2e = { fetches: [] };
    const original = window.fetch;
    window.fetch = function (input, init) {
      const entry = { url: String(input && input.url ? input.url : input) };
      window.__e2e.fetches.push(entry);
      if (init && init.headers) entry.headers = Object.fromEntries(new Headers(init.headers).entries());
      const pending = original.call(this, input, init);
      pending.then(
        (r) => r.clone().text().then((body) => { entry.status = r.status; entry.marker = r.headers.get("Frond-Response"); entry.body = body; }),
        (e) => { entry.failed = String(e); });
      return pending;
    };
  }`;

// Page side: turns an answer into something WebDriver can carry (byte buffers as their length and
// byte sum).
const NORMALISE = `
  const normalise = (v) => v instanceof ArrayBuffer
    ? { bytes: v.byteLength, sum: new Uint8Array(v).reduce((a, b) => a + b, 0) }
    : v;
  const settle = (p) => p.then((v) => ({ ok: true, value: normalise(v) }), (e) => ({ ok: false, value: String(e) }));`;

// Runs calls [[cmd, payload], ...] at once in the page; answers [{ok, value}] in order.
async function invokeAll(session, calls) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     ${NORMALISE}
     Promise.all(arguments[0].map(([cmd, payload]) => settle(window.__FROND_BRIDGE__.invoke(cmd, payload)))).then(done);`,
    calls,
  );
}

async function invokeOne(session, cmd, payload) {
  return (await invokeAll(session, [[cmd, payload ?? {}]]))[0];
}

// Every granted command of the built-in groups, called in an order that gives each the objects it
// needs (images, menus, listeners). Answers {<cmd>: {ok, value}} (the last answer of each command).
const GRANTED_SCRIPT = `
  const done = arguments[arguments.length - 1];
  ${NORMALISE}
  const b = window.__FROND_BRIDGE__;
  const out = {};
  const call = async (cmd, payload = {}) => {
    const result = await settle(b.invoke(cmd, payload));
    out[cmd] = result;
    return result.value;
  };
  (async () => {
    for (const c of ["version", "name", "identifier", "frond_version", "bundle_type",
                     "supports_multiple_windows", "register_listener", "remove_listener"]) await call("plugin:app|" + c);

    await call("plugin:path|resolve_directory", { directory: 12 });
    await call("plugin:path|resolve", { paths: ["/a", "b"] });
    await call("plugin:path|normalize", { path: "/a/../b/./c" });
    await call("plugin:path|join", { paths: ["a", "b", "c.txt"] });
    await call("plugin:path|dirname", { path: "/a/b/c.txt" });
    await call("plugin:path|extname", { path: "/a/b/c.tar.gz" });
    await call("plugin:path|basename", { path: "/a/b/c.txt" });
    await call("plugin:path|is_absolute", { path: "/a" });

    const handler = b.transformCallback(() => {});
    const id = await call("plugin:event|listen", { event: "e2e-event", target: { kind: "Any" }, handler });
    await call("plugin:event|emit", { event: "e2e-event", payload: 1 });
    await call("plugin:event|emit_to", { target: { kind: "Any" }, event: "e2e-event", payload: 2 });
    await call("plugin:event|unlisten", { event: "e2e-event", eventId: id });

    for (const c of ["get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
                     "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
                     "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
                     "title", "current_monitor", "primary_monitor", "available_monitors", "cursor_position", "theme",
                     "is_always_on_top", "activity_name", "scene_identifier"]) await call("plugin:window|" + c);
    await call("plugin:window|monitor_from_point", { x: 1, y: 1 });

    for (const c of ["get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"])
      await call("plugin:webview|" + c);

    const rid = await call("plugin:image|new", { rgba: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16], width: 2, height: 2 });
    await call("plugin:image|rgba", { rid });
    await call("plugin:image|size", { rid });
    await call("plugin:image|from_bytes", { bytes: [1] });
    await call("plugin:image|from_path", { path: "/nonexistent.png" });
    await call("plugin:resources|close", { rid });

    const [menu] = await call("plugin:menu|new", { kind: "Menu" });
    const [check] = await call("plugin:menu|new", { kind: "Check", options: { id: "check-1", text: "Check", checked: true } });
    const [icon] = await call("plugin:menu|new", { kind: "Icon", options: { id: "icon-1", text: "Icon" } });
    const [item] = await call("plugin:menu|new", { kind: "MenuItem", options: { id: "item-1", text: "Item" } });
    await call("plugin:menu|append", { rid: menu, kind: "Menu", items: [[item, "MenuItem"]] });
    await call("plugin:menu|prepend", { rid: menu, kind: "Menu", items: [[check, "Check"]] });
    await call("plugin:menu|insert", { rid: menu, kind: "Menu", items: [[icon, "Icon"]], position: 1 });
    await call("plugin:menu|items", { rid: menu, kind: "Menu" });
    await call("plugin:menu|get", { rid: menu, kind: "Menu", id: "item-1" });
    await call("plugin:menu|remove", { rid: menu, kind: "Menu", item: [icon, "Icon"] });
    await call("plugin:menu|remove_at", { rid: menu, kind: "Menu", position: 0 });
    await call("plugin:menu|set_text", { rid: item, kind: "MenuItem", text: "Renamed" });
    await call("plugin:menu|text", { rid: item, kind: "MenuItem" });
    await call("plugin:menu|set_enabled", { rid: item, kind: "MenuItem", enabled: false });
    await call("plugin:menu|is_enabled", { rid: item, kind: "MenuItem" });
    await call("plugin:menu|set_accelerator", { rid: item, kind: "MenuItem", accelerator: "Ctrl+S" });
    await call("plugin:menu|set_checked", { rid: check, kind: "Check", checked: false });
    await call("plugin:menu|is_checked", { rid: check, kind: "Check" });
    await call("plugin:menu|set_icon", { rid: icon, kind: "Icon", icon: null });
    await call("plugin:menu|create_default");
    for (const c of ["popup", "set_as_app_menu", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                     "set_as_help_menu_for_nsapp"]) await call("plugin:menu|" + c, { rid: menu, kind: "Menu" });
    return out;
  })().then(done, (e) => done({ failed: String(e) }));`;

const ok = (value) => ({ ok: true, value });
const fails = (value) => ({ ok: false, value });
const anything = Symbol("any success");
const notFound = (name) => fails(`Command ${name} not found`);
const noMenus = (c) => fails(`menus cannot be shown by this shell: plugin:menu|${c} is not supported`);
const noDecoding = (c) => fails(`the image decoding features are not part of this shell: plugin:image|${c} is not supported`);

// What each granted command answers in the test window (1280 x 800 at scale 1, not maximised).
const GRANTED = {
  "plugin:app|version": ok("0.1.2"),
  "plugin:app|name": ok("Vorlan"),
  "plugin:app|identifier": ok("com.brackenfold.desktop"),
  "plugin:app|frond_version": ok("0.1.0"),
  "plugin:app|bundle_type": ok(null),
  "plugin:app|supports_multiple_windows": ok(false),
  "plugin:app|register_listener": notFound("plugin:app|register_listener"),
  "plugin:app|remove_listener": notFound("plugin:app|remove_listener"),
  "plugin:path|resolve_directory": ok(anything),
  "plugin:path|resolve": ok("/a/b"),
  "plugin:path|normalize": ok("/b/c"),
  "plugin:path|join": ok("a/b/c.txt"),
  "plugin:path|dirname": ok("/a/b"),
  "plugin:path|extname": ok(".gz"),
  "plugin:path|basename": ok("c.txt"),
  "plugin:path|is_absolute": ok(true),
  "plugin:event|listen": ok(anything),
  "plugin:event|emit": ok(null),
  "plugin:event|emit_to": ok(null),
  "plugin:event|unlisten": ok(null),
  "plugin:window|get_all_windows": ok(["main"]),
  "plugin:window|scale_factor": ok(1),
  "plugin:window|inner_position": ok(anything),
  "plugin:window|outer_position": ok(anything),
  "plugin:window|inner_size": ok({ width: 1280, height: 800 }),
  "plugin:window|outer_size": ok(anything),
  "plugin:window|is_fullscreen": ok(false),
  "plugin:window|is_minimized": ok(false),
  "plugin:window|is_maximized": ok(false),
  "plugin:window|is_focused": ok(anything),
  "plugin:window|is_decorated": ok(true),
  "plugin:window|is_resizable": ok(true),
  "plugin:window|is_maximizable": ok(true),
  "plugin:window|is_minimizable": ok(true),
  "plugin:window|is_closable": ok(true),
  "plugin:window|is_visible": ok(true),
  "plugin:window|is_enabled": ok(true),
  "plugin:window|title": ok("Vorlan"),
  "plugin:window|current_monitor": ok(anything),
  "plugin:window|primary_monitor": ok(anything),
  "plugin:window|available_monitors": ok(anything),
  "plugin:window|monitor_from_point": ok(anything),
  "plugin:window|cursor_position": ok(anything),
  "plugin:window|theme": ok(anything),
  "plugin:window|is_always_on_top": ok(false),
  "plugin:window|activity_name": notFound("plugin:window|activity_name"),
  "plugin:window|scene_identifier": notFound("plugin:window|scene_identifier"),
  "plugin:webview|get_all_webviews": ok([{ windowLabel: "main", label: "main" }]),
  "plugin:webview|webview_position": ok({ x: 0, y: 0 }),
  "plugin:webview|webview_size": ok({ width: 1280, height: 800 }),
  "plugin:webview|internal_toggle_devtools": notFound("plugin:webview|internal_toggle_devtools"),
  "plugin:image|new": ok(anything),
  "plugin:image|rgba": ok({ bytes: 16, sum: 136 }),
  "plugin:image|size": ok({ width: 2, height: 2 }),
  "plugin:image|from_bytes": noDecoding("from_bytes"),
  "plugin:image|from_path": noDecoding("from_path"),
  "plugin:resources|close": ok(null),
  "plugin:menu|new": ok(anything),
  "plugin:menu|append": ok(null),
  "plugin:menu|prepend": ok(null),
  "plugin:menu|insert": ok(null),
  "plugin:menu|items": ok(anything),
  "plugin:menu|get": ok(anything),
  "plugin:menu|remove": ok(null),
  "plugin:menu|remove_at": ok(anything),
  "plugin:menu|set_text": ok(null),
  "plugin:menu|text": ok("Renamed"),
  "plugin:menu|set_enabled": ok(null),
  "plugin:menu|is_enabled": ok(false),
  "plugin:menu|set_accelerator": ok(null),
  "plugin:menu|set_checked": ok(null),
  "plugin:menu|is_checked": ok(false),
  "plugin:menu|set_icon": ok(null),
  "plugin:menu|create_default": ok(anything),
  "plugin:menu|popup": noMenus("popup"),
  "plugin:menu|set_as_app_menu": noMenus("set_as_app_menu"),
  "plugin:menu|set_as_window_menu": noMenus("set_as_window_menu"),
  "plugin:menu|set_as_windows_menu_for_nsapp": noMenus("set_as_windows_menu_for_nsapp"),
  "plugin:menu|set_as_help_menu_for_nsapp": noMenus("set_as_help_menu_for_nsapp"),
};

// Through messages with the custom protocol blocked, raw bytes arrive as an array of numbers.
const GRANTED_BY_MESSAGE = {
  ...GRANTED,
  "plugin:image|rgba": ok([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]),
};

function checkGranted(t, answers, transport) {
  t.assert.ok(!answers.failed, `${transport}: the page script failed: ${answers.failed}`);
  const table = transport === "message" ? GRANTED_BY_MESSAGE : GRANTED;
  for (const [cmd, expected] of Object.entries(table)) {
    const got = answers[cmd];
    t.assert.ok(got, `${transport}: ${cmd} did not answer`);
    t.assert.equal(got.ok, expected.ok, `${transport}: ${cmd} answered ${JSON.stringify(got)}`);
    if (expected.value !== anything) t.assert.deepEqual(got.value, expected.value, `${transport}: ${cmd}`);
  }
}

// Which transport the page's calls took: fetches to ipc: (custom protocol) or none at all.
const ipcFetches = (session) => session.execute(`return window.__e2e.fetches.filter((f) => f.url.startsWith("ipc:"))`);

const REFUSALS = [
  ["plugin:window|set_title", { title: "x" }, "Command plugin:window|set_title not allowed by ACL"],
  ["plugin:tray|new", {}, "plugin tray not found"],
  ["plugin:app|register_listener", {}, "Command plugin:app|register_listener not found"],
  ["plugin:app|no_such_command", {}, "Command plugin:app|no_such_command not allowed by ACL"],
  ["own_command", {}, "Command own_command not allowed by ACL"],
];

// The commands a page of an uncovered host tries: one of every plug-in, all refused.
const EVERY_PLUGIN = [
  "plugin:app|version",
  "plugin:path|join",
  "plugin:event|listen",
  "plugin:window|title",
  "plugin:webview|get_all_webviews",
  "plugin:image|size",
  "plugin:resources|close",
  "plugin:menu|new",
  "plugin:opener|open_url",
  "plugin:tray|new",
  "plugin:__frond_channel__|fetch",
];

export const cases = [
  {
    name: "every granted command answers through the custom protocol",
    timeout: 120000,
    async run(t) {
      const session = await open(t, `${ORIGIN}/`, "bridge");
      await session.execute(INSTALL_RECORDER);
      const answers = await session.executeAsync(GRANTED_SCRIPT);
      checkGranted(t, answers, "custom protocol");
      const fetched = await ipcFetches(session);
      t.assert.ok(fetched.length >= Object.keys(GRANTED).length, "the calls went through fetch to ipc:");
      t.assert.ok(fetched.every((f) => !f.failed), "no fetch failed");
    },
  },
  {
    name: "every granted command answers through the message transport",
    timeout: 120000,
    async run(t) {
      const session = await open(t, `${ORIGIN}/message`, "bridge-message");
      await session.execute(INSTALL_RECORDER);
      const answers = await session.executeAsync(GRANTED_SCRIPT);
      checkGranted(t, answers, "message");
      const fetched = await ipcFetches(session);
      // Only the first call tries the custom protocol; it fails, and the page stays on messages.
      t.assert.equal(fetched.length, 1, JSON.stringify(fetched));
      t.assert.ok(fetched[0].failed, "the first fetch failed under the content security policy");
    },
  },
  {
    name: "refused, unknown plug-in and unknown command reject with their texts, on both transports",
    async run(t) {
      for (const [address, name] of [[`${ORIGIN}/`, "bridge"], [`${ORIGIN}/message`, "bridge-message"]]) {
        const session = await open(t, address, name);
        const answers = await invokeAll(session, REFUSALS.map(([cmd, payload]) => [cmd, payload]));
        REFUSALS.forEach(([cmd, , text], i) => t.assert.deepEqual(answers[i], fails(text), `${name}: ${cmd}`));
        await session.close();
      }
    },
  },
  {
    name: "a page of a host that no grant covers is refused every plug-in command",
    async run(t) {
      for (const [address, name] of [[`${OTHER}/`, "other"], [`${OTHER}/message`, "other-message"]]) {
        const session = await open(t, address, name, { site: address });
        const answers = await invokeAll(session, EVERY_PLUGIN.map((cmd) => [cmd, {}]));
        EVERY_PLUGIN.forEach((cmd, i) => {
          // The channel data fetch is exempt from the access decision; it fails for want of an id.
          const text = cmd.startsWith("plugin:__frond_channel__") ? "missing channel id header" : `Command ${cmd} not allowed by ACL`;
          t.assert.deepEqual(answers[i], fails(text), `${name}: ${cmd}`);
        });
        await session.close();
      }
    },
  },
  {
    name: "a cross-origin iframe in a granted page is refused on both transports",
    async run(t) {
      const session = await open(t, `${ORIGIN}/frames`, "frames");
      const results = await t.waitFor("both frames to report", async () => {
        const got = await session.execute("return window.frameResults");
        return got.length === 2 ? got : false;
      });
      const byTransport = Object.fromEntries(results.map((r) => [r.transport, r]));
      for (const transport of ["custom-protocol", "message"]) {
        t.assert.deepEqual(
          { ok: byTransport[transport].ok, value: byTransport[transport].value },
          fails("Command plugin:app|version not allowed by ACL"),
          transport,
        );
      }
      // The top page itself is still served.
      t.assert.deepEqual(await invokeOne(session, "plugin:app|version"), ok("0.1.2"));
    },
  },
  {
    name: "a failed fetch switches to messages for good; later calls carry customProtocolIpcBlocked",
    async run(t) {
      const session = await open(t, `${ORIGIN}/message`, "bridge-message");
      await session.execute(`${INSTALL_RECORDER}
        window.__e2e.posted = [];
        // window.ipc is frozen: observe the texts on their way to the relay instead.
        document.addEventListener("__frond_ipc_message__", (e) => window.__e2e.posted.push(JSON.parse(e.detail)), true);`);
      // The first call finds out; the later ones go straight to messages.
      t.assert.deepEqual(await invokeOne(session, "plugin:app|version"), ok("0.1.2"));
      const answers = await invokeAll(session, [["plugin:app|name", {}], ["plugin:app|identifier", {}]]);
      t.assert.deepEqual(answers, [ok("Vorlan"), ok("com.brackenfold.desktop")]);
      const posted = await session.execute("return window.__e2e.posted");
      t.assert.equal(posted.length, 3, JSON.stringify(posted));
      t.assert.ok(posted.every((m) => m.options.customProtocolIpcBlocked === true), JSON.stringify(posted));
      // Only the first call tried fetch: the switch holds for the rest of the page's life.
      const fetched = await ipcFetches(session);
      t.assert.equal(fetched.length, 1);
      t.assert.ok(fetched[0].failed);
      // Large answers come back directly once the custom protocol is known to be blocked.
      const big = await invokeOne(session, "plugin:path|join", { paths: ["x".repeat(20000)] });
      t.assert.deepEqual(big, ok("x".repeat(20000)));
      t.assert.equal((await ipcFetches(session)).length, 1, "no channel fetch was tried");
    },
  },
  {
    name: "answers at the size limits take the channel from 8192 JSON bytes and 1024 raw bytes",
    async run(t) {
      const session = await open(t, `${ORIGIN}/`, "bridge");
      await session.execute(INSTALL_RECORDER);
      // The invoke key as the bridge sends it, to post messages with customProtocolIpcBlocked
      // false (the state of a page whose custom protocol has never failed).
      t.assert.deepEqual(await invokeOne(session, "plugin:app|version"), ok("0.1.2"));
      const result = await session.executeAsync(
        `const done = arguments[arguments.length - 1];
         ${NORMALISE}
         const b = window.__FROND_BRIDGE__;
         const key = window.__e2e.fetches.find((f) => f.headers && f.headers["frond-invoke-key"]).headers["frond-invoke-key"];
         // One call through the message transport with customProtocolIpcBlocked false.
         const viaMessage = (cmd, payload) => settle(new Promise((resolve, reject) => {
           const callback = b.transformCallback((v) => { b.unregisterCallback(error); resolve(v); }, true);
           const error = b.transformCallback((e) => { b.unregisterCallback(callback); reject(e); }, true);
           window.ipc.postMessage(JSON.stringify({ cmd, callback, error, payload,
             options: { customProtocolIpcBlocked: false }, __FROND_INVOKE_KEY__: key }));
         }));
         const channelFetches = () => window.__e2e.fetches.filter((f) => f.url === "${CHANNEL_FETCH_URL}").length;
         (async () => {
           const out = {};
           // A menu item's [rid, "id"] is a JSON array whose length the id sets.
           const [probe] = (await settle(b.invoke("plugin:menu|new", { kind: "MenuItem", options: { id: "p" } }))).value;
           for (const size of [8191, 8192]) {
             const rid = probe + (size === 8191 ? 1 : 2);
             const id = "i".repeat(size - String(rid).length - 5);
             const before = channelFetches();
             const answer = await viaMessage("plugin:menu|new", { kind: "MenuItem", options: { id } });
             out["json" + size] = { ok: answer.ok, rid: answer.value[0], length: JSON.stringify(answer.value).length, fetched: channelFetches() - before };
           }
           // Raw bytes: an image's pixels (multiples of 4 bytes).
           for (const [w, h] of [[15, 17], [16, 16]]) {
             const pixels = Array.from({ length: w * h * 4 }, (_, i) => i % 251);
             const rid = (await settle(b.invoke("plugin:image|new", { rgba: pixels, width: w, height: h }))).value;
             const before = channelFetches();
             const answer = await viaMessage("plugin:image|rgba", { rid });
             out["bytes" + w * h * 4] = { ok: answer.ok, value: answer.value, sum: pixels.reduce((a, b) => a + b, 0), fetched: channelFetches() - before };
           }
           return out;
         })().then(done, (e) => done({ failed: String(e) }));`,
      );
      t.assert.ok(!result.failed, result.failed);
      t.assert.deepEqual(result.json8191, { ok: true, rid: result.json8191.rid, length: 8191, fetched: 0 });
      t.assert.deepEqual(result.json8192, { ok: true, rid: result.json8192.rid, length: 8192, fetched: 1 });
      for (const [size, fetched] of [[1020, 0], [1024, 1]]) {
        const got = result[`bytes${size}`];
        t.assert.deepEqual(got.value, { bytes: size, sum: got.sum }, `bytes ${size}`);
        t.assert.equal(got.fetched, fetched, `bytes ${size}: channel fetches`);
      }
    },
  },
  {
    name: "1,000 concurrent invokes all settle with their own answers, on both transports",
    timeout: 120000,
    async run(t) {
      for (const [address, name] of [[`${ORIGIN}/`, "bridge"], [`${ORIGIN}/message`, "bridge-message"]]) {
        const session = await open(t, address, name);
        const calls = Array.from({ length: 1000 }, (_, i) => ["plugin:path|join", { paths: ["call", String(i)] }]);
        const answers = await invokeAll(session, calls);
        t.assert.equal(answers.length, 1000);
        answers.forEach((a, i) => t.assert.deepEqual(a, ok(`call/${i}`), `${name}: call ${i}`));
        await session.close();
      }
    },
  },
  {
    name: "drag region: a single click is refused start_dragging, a double click toggles maximisation",
    timeout: 120000,
    async run(t) {
      // Maximising needs a window manager.
      const wm = startProcess("openbox", [], { env: { ...t.baseEnv }, stdio: ["ignore", "ignore", "ignore"] });
      try {
        await t.sleep(500);
        const session = await open(t, `${ORIGIN}/drag`, "drag");
        await session.execute(INSTALL_RECORDER);
        t.assert.deepEqual(await invokeOne(session, "plugin:window|is_maximized"), ok(false));

        await t.clickWithPointer(session, "#region", 1);
        const refused = await t.waitFor("the drag call's answer", async () => {
          const fetched = await ipcFetches(session);
          const drag = fetched.find((f) => f.url.endsWith("plugin%3Awindow%7Cstart_dragging"));
          return drag && drag.body !== undefined ? drag : false;
        });
        t.assert.equal(refused.marker, "error");
        t.assert.equal(JSON.parse(refused.body), "Command plugin:window|start_dragging not allowed by ACL");

        const id = (await t.xdotool("search", "--onlyvisible", "--name", "^Vorlan$")).stdout.trim().split("\n")[0];
        const [x, y] = await session.execute(
          `const r = document.querySelector("#region").getBoundingClientRect(); return [Math.round(r.left + 20), Math.round(r.top + 20)];`,
        );
        await t.xdotool("mousemove", "--window", id, String(x), String(y), "click", "--repeat", "2", "--delay", "80", "1");
        await t.waitFor("the window to be maximised", async () => (await invokeOne(session, "plugin:window|is_maximized")).value === true);
        // Far enough apart that the next two clicks are a double click of their own, not clicks
        // three and four of the first.
        await t.sleep(1500);
        const [x2, y2] = await session.execute(
          `const r = document.querySelector("#region").getBoundingClientRect(); return [Math.round(r.left + 20), Math.round(r.top + 20)];`,
        );
        await t.xdotool("mousemove", "--window", id, String(x2), String(y2), "click", "--repeat", "2", "--delay", "80", "1");
        await t.waitFor("the window to be restored", async () => (await invokeOne(session, "plugin:window|is_maximized")).value === false);
        const toggles = (await ipcFetches(session)).filter((f) => f.url.endsWith("plugin%3Awindow%7Cinternal_toggle_maximize"));
        t.assert.ok(toggles.length >= 2 && toggles.every((f) => f.marker === "ok"), JSON.stringify(toggles));
      } finally {
        wm.stopGroup();
      }
    },
  },
];
