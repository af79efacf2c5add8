#!/usr/bin/env node
// End-to-end runner: the real program under a private Xvfb, driven by WebKitWebDriver, browsing
// loopback servers through a loopback proxy, with a private desktop whose default handler records
// what it is given.
//
// Usage: node run.mjs --binary <vorlan-desktop> [--tool <name>=<path>]... [--only <text>]...
//   --tool frond-e2e-close-window=<path> is needed by the cases that close the window; every tool
//   reaches the cases as t.tools[name]. --only runs the cases whose "file name" contains the text.
//
// Test files: tests/*.test.mjs, found automatically. Each exports `cases`, an array of
// { name, run: async (t) => {...}, timeout? }. `t` is the case's helper object (see makeHelpers).
// A case fails by throwing. The run ends with one line "e2e: N passed, M failed".
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { makeDesktop } from "./lib/desktop.mjs";
import { collect, run, startProcess, stopAll, stopAllOnExit } from "./lib/processes.mjs";
import { SITE, installSite } from "./lib/site.mjs";
import { sleep, waitFor } from "./lib/wait.mjs";
import { VirtualHosts } from "./lib/web.mjs";
import { Session, pendingRequests } from "./lib/webdriver.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));

function parseArgs(argv) {
  const args = { only: [], tools: {} };
  for (let i = 0; i < argv.length; i += 1) {
    const [key, value] = [argv[i], argv[i + 1]];
    if (key === "--binary") args.binary = path.resolve(value);
    else if (key === "--tool") {
      const at = value.indexOf("=");
      args.tools[value.slice(0, at)] = path.resolve(value.slice(at + 1));
    }
    else if (key === "--only") args.only.push(value);
    else throw new Error(`unknown argument ${key}`);
    i += 1;
  }
  if (!args.binary) throw new Error("--binary <vorlan-desktop> is required");
  return args;
}

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Xvfb picks a free display itself and tells us which (-displayfd).
async function startXvfb() {
  const child = startProcess("Xvfb", ["-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1600x1000x24"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  const stderr = collect(child.stderr);
  const number = await new Promise((resolve, reject) => {
    let text = "";
    child.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.trim());
    });
    child.exited.then(() => reject(new Error(`Xvfb ended: ${stderr()}`)));
  });
  return { child, display: `:${number}` };
}

const shellQuote = (value) => `'${String(value).replaceAll("'", `'\\''`)}'`;

async function main() {
  stopAllOnExit();
  const args = parseArgs(process.argv.slice(2));
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "frond-e2e-"));
  const { display } = await startXvfb();

  const web = new VirtualHosts();
  await web.listen();
  installSite(web);

  // What every program of the run sees. No session bus: nothing here needs one, and GIO must not
  // start one of its own.
  const baseEnv = {
    PATH: process.env.PATH,
    LANG: "C.UTF-8",
    DISPLAY: display,
    GSETTINGS_BACKEND: "memory",
    GDK_BACKEND: "x11",
    NO_AT_BRIDGE: "1",
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(root, "no-session-bus")}`,
    http_proxy: web.proxy,
    // The remote inspector connection of automation mode goes to loopback directly.
    no_proxy: "127.0.0.1",
  };

  const driverPort = await freePort();
  const driver = startProcess("WebKitWebDriver", [`--port=${driverPort}`], {
    // The driver talks to the program over loopback itself: no proxy for it.
    env: { ...baseEnv, HOME: root, http_proxy: "" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const driverOutput = collect(driver.stderr);
  collect(driver.stdout);
  const driverBase = `http://127.0.0.1:${driverPort}`;
  await waitFor("WebKitWebDriver", async () => (await fetch(`${driverBase}/status`)).ok);

  // Test files, in name order.
  const testDir = path.join(here, "tests");
  const files = fs.readdirSync(testDir).filter((f) => f.endsWith(".test.mjs")).sort();
  const cases = [];
  for (const file of files) {
    const module = await import(pathToFileURL(path.join(testDir, file)).href);
    for (const c of module.cases ?? []) cases.push({ ...c, file });
  }
  const selected = args.only.length ? cases.filter((c) => args.only.some((o) => `${c.file} ${c.name}`.includes(o))) : cases;

  let passed = 0;
  let failed = 0;
  for (const [index, testCase] of selected.entries()) {
    const dir = path.join(root, `case-${index}`);
    fs.mkdirSync(dir);
    const label = `${testCase.file.replace(/\.test\.mjs$/, "")}: ${testCase.name}`;
    // A case that hangs (rather than failing an assertion) is run once more: on a loaded machine
    // a WebDriver step can stall. Both the stall and the retry are reported; a second stall, or any
    // assertion failure, fails the case.
    for (let attempt = 1; ; attempt += 1) {
      const attemptDir = path.join(dir, `attempt-${attempt}`);
      fs.mkdirSync(attemptDir);
      const t = makeHelpers({ args, dir: attemptDir, baseEnv, driverBase, web, display });
      let outcome;
      try {
        await withTimeout(testCase.run(t), testCase.timeout ?? 90000, label);
        outcome = "passed";
      } catch (error) {
        const stalled = error instanceof CaseTimeout;
        const waiting = pendingRequests();
        const report = `${String(error?.stack ?? error).replaceAll("\n", "\n  ")}` +
          (stalled && waiting.length ? `\n  waiting for: ${waiting.join(", ")}` : "");
        const programOutput = t.programOutput();
        const output = programOutput ? `\n  program output:\n    ${programOutput.trim().replaceAll("\n", "\n    ")}` : "";
        if (stalled && attempt === 1) {
          console.log(`retry - ${label}: stalled once\n  ${report}${output}`);
          outcome = "retry";
        } else {
          console.log(`not ok - ${label}\n  ${report}${output}`);
          outcome = "failed";
        }
      } finally {
        await t.cleanup();
      }
      if (outcome === "retry") {
        web.requests.length = 0; // what the stalled attempt loaded must not count for the next one
        continue;
      }
      if (outcome === "passed") {
        passed += 1;
        console.log(`ok - ${label}${attempt > 1 ? " (after a stall)" : ""}`);
      } else {
        failed += 1;
      }
      break;
    }
  }

  await web.close();
  stopAll();
  if (process.env.FROND_E2E_KEEP !== "1") fs.rmSync(root, { recursive: true, force: true });
  if ((failed || process.env.FROND_E2E_VERBOSE === "1") && driverOutput().trim()) console.log(`WebKitWebDriver said:\n${driverOutput().trim()}`);
  console.log(`e2e: ${passed} passed, ${failed} failed`);
  process.exit(failed > 0 ? 1 : 0);
}

class CaseTimeout extends Error {}

function withTimeout(promise, ms, label) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new CaseTimeout(`${label}: did not finish within ${ms} ms`)), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

// The object each case receives.
function makeHelpers({ args, dir, baseEnv, driverBase, web, display }) {
  const desktop = makeDesktop(dir);
  const sessions = [];
  const launched = [];
  const outputs = [];
  let wrappers = 0;

  const programEnv = (extra = {}) => ({ ...baseEnv, ...desktop.env, VORLAN_DESKTOP_URL: SITE, ...extra });

  const t = {
    assert,
    waitFor,
    sleep,
    web,
    display,
    desktop,
    site: SITE,
    binary: args.binary,
    tools: args.tools,
    baseEnv,

    // A WebDriver session: starts the program in automation mode (FROND_WEBVIEW_AUTOMATION=true)
    // with the case's desktop, and waits for its first page.
    async session({ env = {}, waitForSite = true } = {}) {
      wrappers += 1;
      const wrapper = path.join(dir, `program-${wrappers}.sh`);
      const lines = Object.entries({ ...programEnv(env), FROND_WEBVIEW_AUTOMATION: "true" }).map(
        ([key, value]) => `export ${key}=${shellQuote(value)}`,
      );
      fs.writeFileSync(wrapper, `#!/bin/sh\n${lines.join("\n")}\nexec ${shellQuote(args.binary)} "$@"\n`, { mode: 0o755 });
      const session = await Session.create(driverBase, {
        "webkitgtk:browserOptions": { binary: wrapper, args: [] },
      });
      sessions.push(session);
      if (waitForSite) await t.showsPage(session, SITE, "home");
      return session;
    },

    // Waits until the window shows `url` with a loaded document (optionally one whose
    // main[data-page] is `name`).
    async showsPage(session, url, name) {
      return waitFor(`the window to show ${url}${name ? ` (${name})` : ""}`, async () => {
        const current = await session.url();
        if (current !== url) return false;
        const state = await session.execute(
          `return [document.readyState, document.querySelector("main")?.dataset.page ?? null]`,
        );
        return state[0] === "complete" && (name === undefined || state[1] === name) ? current : false;
      });
    },

    // Adds a link to the current page and clicks it as the user would.
    async clickLink(session, href, { target, button } = {}) {
      await session.execute(
        `const a = document.createElement("a");
         a.id = "e2e-link"; a.href = arguments[0]; a.textContent = "e2e link";
         a.style = "display:block;font-size:30px;padding:10px";
         if (arguments[1]) a.target = arguments[1];
         document.getElementById("e2e-link")?.remove();
         document.body.prepend(a);`,
        href,
        target ?? null,
      );
      if (button === undefined) await session.click("#e2e-link");
      else await t.clickWithPointer(session, "#e2e-link", button);
    },

    // Clicks an element of the page with a real X pointer button (1 primary, 2 middle, 3 other),
    // as the user's mouse would.
    async clickWithPointer(session, css, button) {
      const [x, y] = await session.execute(
        `const r = document.querySelector(arguments[0]).getBoundingClientRect();
         return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
        css,
      );
      const id = (await t.xdotool("search", "--onlyvisible", "--name", "^Vorlan$")).stdout.trim().split("\n")[0];
      assert.ok(id, "the window is on the display");
      const done = await t.xdotool("mousemove", "--window", id, String(x), String(y), "click", String(button));
      assert.equal(done.code, 0, done.stderr);
    },

    // Texts the default handler was given, once there are at least `count`.
    async handledAtLeast(count) {
      return waitFor(`${count} hand-over(s) to the default handler`, () => {
        const list = desktop.handled();
        return list.length >= count ? list : false;
      });
    },

    // Starts the program directly (no WebDriver, no automation).
    launch({ env = {}, args: programArgs = [] } = {}) {
      const child = startProcess(args.binary, programArgs, { env: programEnv(env), stdio: ["ignore", "pipe", "pipe"] });
      const stdout = collect(child.stdout);
      const stderr = collect(child.stderr);
      launched.push(child);
      outputs.push(() => stderr());
      return { child, pid: child.pid, exited: child.exited, stdout, stderr };
    },

    // Visible top-level windows of a process.
    async windowsOf(pid) {
      const result = await run("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { env: { ...baseEnv } });
      return result.stdout.split("\n").filter(Boolean);
    },

    async xdotool(...xargs) {
      return run("xdotool", xargs, { env: { ...baseEnv } });
    },

    // Asks a window to close as a window manager would (WM_DELETE_WINDOW).
    async closeWindow(id) {
      const helper = args.tools["frond-e2e-close-window"];
      assert.ok(helper, "--tool frond-e2e-close-window=<path> was not given");
      const result = await run(helper, [String(id)], { env: { ...baseEnv } });
      assert.equal(result.code, 0, `close-window helper failed: ${result.stderr}`);
    },

    programOutput() {
      return outputs.map((f) => f()).join("");
    },

    async cleanup() {
      for (const session of sessions) {
        try {
          await withTimeout(session.close(), 20000, "closing the session");
        } catch {
          // the program may already be gone
        }
      }
      for (const child of launched) child.stopGroup();
    },
  };
  return t;
}

main().catch((error) => {
  console.error(error);
  stopAll();
  console.log("e2e: 0 passed, 1 failed");
  process.exit(1);
});
