// The navigation policy in the real window: the site's host stays, other hosts go to the default
// handler and the window returns to the site address.
const FOREIGN = "http://foreign.test/landing?q=a%20b&r=2#frag";

// After something that must open nothing, a foreign link acts as a marker: once the handler has
// it, everything before it has had its chance to reach the handler too.
async function onlyTheMarkerWasHandled(t, session) {
  const marker = "http://foreign.test/marker";
  await t.showsPage(session, (await session.url()), undefined);
  await t.clickLink(session, marker);
  const handled = await t.handledAtLeast(1);
  t.assert.deepEqual(handled, [marker]);
}

export const cases = [
  {
    name: "a link on the site's host stays in the window",
    async run(t) {
      const session = await t.session();
      await t.clickLink(session, "/page2");
      await t.showsPage(session, `${t.site}page2`, "page2");
      await t.clickLink(session, "http://VORLAN.TEST:8080/deep/page");
      await t.showsPage(session, "http://vorlan.test:8080/deep/page", "deep");
      await onlyTheMarkerWasHandled(t, session);
    },
  },
  {
    name: "a foreign link is handed over whole and the window returns to the site address",
    async run(t) {
      const session = await t.session();
      await t.clickLink(session, "/deep/page");
      await t.showsPage(session, `${t.site}deep/page`, "deep");
      await t.clickLink(session, FOREIGN);
      t.assert.deepEqual(await t.handledAtLeast(1), [FOREIGN]);
      await t.showsPage(session, t.site, "home");
      const history = await session.execute("return history.length");
      t.assert.ok(history >= 1);
    },
  },
  {
    name: "www. of the site host stays; another subdomain and a double www. are refused",
    async run(t) {
      const session = await t.session();
      await t.clickLink(session, "http://www.vorlan.test/x?y#z");
      await t.showsPage(session, "http://www.vorlan.test/x?y#z", "www");

      await t.clickLink(session, "http://other.vorlan.test/o");
      t.assert.deepEqual(await t.handledAtLeast(1), ["http://other.vorlan.test/o"]);
      await t.showsPage(session, t.site, "home");

      await t.clickLink(session, "http://www.www.vorlan.test/w");
      t.assert.deepEqual(await t.handledAtLeast(2), ["http://other.vorlan.test/o", "http://www.www.vorlan.test/w"]);
      await t.showsPage(session, t.site, "home");
    },
  },
  {
    name: "a site address with www. keeps the bare host in the window",
    async run(t) {
      const session = await t.session({ env: { VORLAN_DESKTOP_URL: "http://www.vorlan.test/" }, waitForSite: false });
      await t.showsPage(session, "http://www.vorlan.test/", "www");
      await t.clickLink(session, "http://vorlan.test/page2");
      await t.showsPage(session, `${t.site}page2`, "page2");
      await onlyTheMarkerWasHandled(t, session);
    },
  },
  {
    name: "script navigation and form submission to a foreign host are refused",
    async run(t) {
      const session = await t.session();
      await session.execute(`location.href = "http://foreign.test/scripted#s"`);
      t.assert.deepEqual(await t.handledAtLeast(1), ["http://foreign.test/scripted#s"]);
      await t.showsPage(session, t.site, "home");

      await session.navigate(`${t.site}form`);
      await t.showsPage(session, `${t.site}form`, "form");
      await session.click("#same-submit");
      await t.showsPage(session, `${t.site}search?q=ferns`, "search");
      await session.navigate(`${t.site}form`);
      await t.showsPage(session, `${t.site}form`, "form");
      await session.click("#away-submit");
      t.assert.deepEqual(await t.handledAtLeast(2), ["http://foreign.test/scripted#s", "http://foreign.test/submit?q=moss"]);
      await t.showsPage(session, t.site, "home");
    },
  },
  {
    name: "history moves stay on the site",
    async run(t) {
      const session = await t.session();
      await t.clickLink(session, "/page2");
      await t.showsPage(session, `${t.site}page2`, "page2");
      await session.call("POST", "/back", {});
      await t.showsPage(session, t.site, "home");
      await session.call("POST", "/forward", {});
      await t.showsPage(session, `${t.site}page2`, "page2");
      await onlyTheMarkerWasHandled(t, session);
    },
  },
  {
    name: "a redirect on the site stays; a redirect to a foreign host is refused at the redirect step",
    async run(t) {
      const session = await t.session();
      await t.clickLink(session, "/go-page2");
      await t.showsPage(session, `${t.site}page2`, "page2");
      await t.clickLink(session, "/go-away");
      t.assert.deepEqual(await t.handledAtLeast(1), ["http://foreign.test/redirected?x=1#y"]);
      await t.showsPage(session, t.site, "home");
    },
  },
  {
    name: "a foreign iframe loads in place, navigates itself, and nothing is handed over",
    async run(t) {
      const session = await t.session();
      await session.navigate(`${t.site}with-iframe`);
      await t.showsPage(session, `${t.site}with-iframe`, "with-iframe");
      await t.waitFor("the frame's second page", async () =>
        (await session.execute("return window.frameEvents")).includes("frame2-loaded"),
      );
      t.assert.equal(t.web.seen("foreign.test", "/frame").length, 1);
      t.assert.equal(await session.url(), `${t.site}with-iframe`);
      await onlyTheMarkerWasHandled(t, session);
    },
  },
  {
    name: "window.open, a _blank link and a middle click open nothing",
    async run(t) {
      const session = await t.session();
      await session.execute(`window.open("http://foreign.test/popup"); window.open("/page2");`);
      await t.clickLink(session, "http://foreign.test/blank", { target: "_blank" });
      await t.clickLink(session, "http://foreign.test/middle", { button: 2 });
      await t.clickLink(session, "/page2", { button: 2 });
      t.assert.equal((await session.handles()).length, 1);
      t.assert.equal(await session.url(), t.site, "the window did not move");
      await onlyTheMarkerWasHandled(t, session);
      t.assert.equal(t.web.seen("foreign.test", "/popup").length, 0);
      t.assert.equal(t.web.seen("foreign.test", "/blank").length, 0);
      t.assert.equal(t.web.seen("foreign.test", "/middle").length, 0);
    },
  },
  {
    name: "a site address that redirects off its host opens the new address once and shows the moved page",
    async run(t) {
      const session = await t.session({ env: { VORLAN_DESKTOP_URL: "http://moved.test/" }, waitForSite: false });
      const movedPage = () =>
        t.waitFor("the site-moved page", async () => {
          const [url, found] = await session.execute(`return [location.href, !!document.getElementById("site-moved")]`);
          return url === "http://moved.test/" && found;
        });
      await movedPage();
      t.assert.deepEqual(await t.handledAtLeast(1), ["http://foreign.test/new-home"]);
      // The button tries again: one more hand-over, and the page again; no loop in between.
      await session.click("#retry");
      t.assert.deepEqual(await t.handledAtLeast(2), ["http://foreign.test/new-home", "http://foreign.test/new-home"]);
      await movedPage();
      t.assert.equal(t.desktop.handled().length, 2);
    },
  },
];
