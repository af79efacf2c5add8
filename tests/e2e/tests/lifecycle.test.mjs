// Start and end of the program, run directly (no WebDriver): closing the window, fatal start-up
// errors, and the command line that the program does not read.
import fs from "node:fs";
import path from "node:path";

async function mainWindowOf(t, program) {
  return t.waitFor("the main window", async () => {
    const ids = await t.windowsOf(program.pid);
    for (const id of ids) {
      const name = await t.xdotool("getwindowname", id);
      if (name.stdout.trim() === "Vorlan") return id;
    }
    return false;
  });
}

export const cases = [
  {
    name: "closing the window ends the program with status 0; arguments change nothing",
    async run(t) {
      const program = t.launch({ args: ["--help", "--version", "https://foreign.test/", "--display=:999"] });
      const id = await mainWindowOf(t, program);
      await t.waitFor("the site to be requested", () => t.web.seen("vorlan.test", "/").length > 0);
      await t.closeWindow(id);
      const { code, signal } = await program.exited;
      t.assert.equal(signal, null);
      t.assert.equal(code, 0);
      t.assert.equal(program.stderr(), "");
    },
  },
  {
    name: "an address that does not parse ends the start with status 101 and the message",
    async run(t) {
      const requestsBefore = t.web.requests.length;
      for (const [value, error] of [
        ["not a url", "RelativeUrlWithoutBase"],
        ["", "RelativeUrlWithoutBase"],
        ["http://exa mple.test/", "InvalidDomainCharacter"],
      ]) {
        const program = t.launch({ env: { VORLAN_DESKTOP_URL: value } });
        const { code } = await program.exited;
        t.assert.equal(code, 101, `status for ${JSON.stringify(value)}`);
        t.assert.equal(program.stderr(), `VORLAN_DESKTOP_URL must be a valid URL: ${error}\n`);
        t.assert.deepEqual(await t.windowsOf(program.pid), []);
      }
      t.assert.equal(t.web.requests.length, requestsBefore, "nothing was loaded");
    },
  },
  {
    name: "a data folder that cannot be created ends the start with status 101",
    async run(t) {
      const file = path.join(t.desktop.root, "a-file");
      fs.writeFileSync(file, "");
      const program = t.launch({ env: { XDG_DATA_HOME: path.join(file, "share") } });
      const { code } = await program.exited;
      t.assert.equal(code, 101);
      t.assert.equal(
        program.stderr(),
        "Failed to setup app: error encountered during setup hook: Not a directory (os error 20)\n",
      );
    },
  },
  {
    name: "without a display the build fails with status 101",
    async run(t) {
      const program = t.launch({ env: { DISPLAY: "" } });
      const { code } = await program.exited;
      t.assert.equal(code, 101);
      t.assert.match(program.stderr(), /^error while running the Vorlan desktop app: /);
    },
  },
];
