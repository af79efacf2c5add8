// The main window: title, size, data folder.
export const cases = [
  {
    name: "the window title stays Vorlan when the page sets its title",
    async run(t) {
      const session = await t.session();
      await session.navigate(`${t.site}titled`);
      await t.showsPage(session, `${t.site}titled`, "titled");
      t.assert.equal(await session.title(), "Title set by the page");
      const named = await t.xdotool("search", "--onlyvisible", "--name", "^Vorlan$");
      t.assert.equal(named.stdout.split("\n").filter(Boolean).length, 1, "one window named exactly Vorlan");
      const titled = await t.xdotool("search", "--onlyvisible", "--name", "Title set by the page");
      t.assert.equal(titled.stdout.trim(), "", "no window carries the page's title");
    },
  },
  {
    name: "inner size 1280 x 800, minimum 800 x 600, no maximum",
    async run(t) {
      const session = await t.session();
      const inner = () => session.execute("return [innerWidth, innerHeight]");
      t.assert.deepEqual(await inner(), [1280, 800]);

      const id = (await t.xdotool("search", "--onlyvisible", "--name", "^Vorlan$")).stdout.trim();
      const hints = await t.xdotool("getwindowname", id); // the window exists under that id
      t.assert.equal(hints.stdout.trim(), "Vorlan");
      const { stdout } = await runXprop(t, id);
      t.assert.match(stdout, /program specified minimum size: 800 by 600/);
      t.assert.doesNotMatch(stdout, /maximum size/);

      // Asking for less than the minimum gives the minimum.
      await session.setWindowRect({ width: 500, height: 400 });
      await t.waitFor("the minimum size", async () => {
        const [w, h] = await inner();
        return w === 800 && h === 600;
      });
      // And more than the first size is fine.
      await session.setWindowRect({ width: 1500, height: 950 });
      await t.waitFor("a larger size", async () => {
        const [w, h] = await inner();
        return w > 1280 && h > 800;
      });
    },
  },
  {
    name: "cookies and storage of one run are there in the next",
    async run(t) {
      const first = await t.session();
      await first.navigate(`${t.site}set-cookie`);
      await t.showsPage(first, `${t.site}set-cookie`, "set-cookie");
      t.assert.equal(await first.execute("return document.cookie"), "kept=from-run-one");
      await first.close();

      const second = await t.session();
      t.assert.equal(await second.execute("return document.cookie"), "kept=from-run-one");
      t.assert.equal(await second.execute('return localStorage.getItem("kept")'), "stored-in-run-one");
      const fs = await import("node:fs");
      t.assert.ok(fs.statSync(t.desktop.dataFolder).isDirectory(), "the data folder exists");
    },
  },
];

async function runXprop(t, id) {
  const { run } = await import("../lib/processes.mjs");
  return run("xprop", ["-id", id, "WM_NORMAL_HINTS"], { env: { PATH: process.env.PATH, DISPLAY: t.display } });
}
