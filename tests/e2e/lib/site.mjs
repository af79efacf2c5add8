// The web the tests browse: the site on vorlan.test (and its www. form), other hosts around it,
// a foreign host, and a site that has moved away.
import { page, redirect } from "./web.mjs";

export const SITE = "http://vorlan.test/";

const sitePage = (name, body = "") => page(`${name} page`, `<main data-page="${name}"><h1>${name}</h1>${body}</main>`);

export function installSite(web) {
  const site = {
    "/": { body: sitePage("home", `<p><a id="page2" href="/page2">Page 2</a></p>`) },
    "/page2": { body: sitePage("page2") },
    "/deep/page": { body: sitePage("deep") },
    "/titled": {
      body: page("Original title", `<main data-page="titled"></main><script>document.title = "Title set by the page";</script>`),
    },
    "/go-page2": redirect("/page2"),
    "/go-away": redirect("http://foreign.test/redirected?x=1#y"),
    "/with-iframe": {
      body: sitePage(
        "with-iframe",
        `<iframe id="frame" src="http://foreign.test/frame" width="400" height="200"></iframe>
         <script>
           window.frameEvents = [];
           addEventListener("message", (e) => window.frameEvents.push(String(e.data)));
         </script>`,
      ),
    },
    "/form": {
      body: sitePage(
        "form",
        `<form id="same" action="/search" method="get"><input name="q" value="ferns"><button id="same-submit">Go</button></form>
         <form id="away" action="http://foreign.test/submit" method="get"><input name="q" value="moss"><button id="away-submit">Go</button></form>`,
      ),
    },
    "/search": ({ res, url }) => {
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      res.end(sitePage("search", `<p id="q">${url.searchParams.get("q")}</p>`));
    },
    "/set-cookie": {
      headers: { "Set-Cookie": "kept=from-run-one; Max-Age=86400; Path=/" },
      body: sitePage("set-cookie", `<script>localStorage.setItem("kept", "stored-in-run-one");</script>`),
    },
    "*": { status: 404, body: sitePage("not-found") },
  };
  web.host("vorlan.test", site);
  web.host("www.vorlan.test", { "*": { body: sitePage("www") } });
  web.host("other.vorlan.test", { "*": { body: sitePage("other") } });
  web.host("www.www.vorlan.test", { "*": { body: sitePage("double-www") } });
  web.host("foreign.test", {
    // A frame that navigates itself once loaded, then reports to its parent.
    "/frame": { body: page("frame", `<p>foreign frame</p><script>onload = () => location.replace("/frame2");</script>`) },
    "/frame2": { body: page("frame2", `<p>foreign frame, second page</p><script>parent.postMessage("frame2-loaded", "*");</script>`) },
    "*": { body: sitePage("foreign") },
  });
  // A site whose start page now redirects to another host.
  web.host("moved.test", { "*": redirect("http://foreign.test/new-home") });
}
