// Loopback web server for named hosts. The program reaches it as an HTTP proxy (`http_proxy`):
// a proxied request names its host in the absolute request URI; a direct request in `Host`. Each
// host is a table of routes; every request is recorded.
import http from "node:http";

export class VirtualHosts {
  constructor() {
    this.hosts = new Map();
    this.requests = [];
    this.server = http.createServer((req, res) => this.#dispatch(req, res));
  }

  async listen() {
    await new Promise((resolve) => this.server.listen(0, "127.0.0.1", resolve));
    this.port = this.server.address().port;
    this.proxy = `http://127.0.0.1:${this.port}`;
  }

  close() {
    this.server.closeAllConnections?.();
    return new Promise((resolve) => this.server.close(resolve));
  }

  // routes: { "/path": handler | { status, headers, body } }, "*" for any other path.
  host(name, routes) {
    this.hosts.set(name.toLowerCase(), routes);
  }

  // Requests seen for host (and path), in order.
  seen(host, path) {
    return this.requests.filter((r) => r.host === host && (path === undefined || r.path === path));
  }

  #dispatch(req, res) {
    let url;
    try {
      url = req.url.startsWith("http://") ? new URL(req.url) : new URL(req.url, `http://${req.headers.host}`);
    } catch {
      res.writeHead(400).end();
      return;
    }
    const host = url.hostname.toLowerCase();
    this.requests.push({ host, path: url.pathname, search: url.search, method: req.method, headers: req.headers });
    const routes = this.hosts.get(host);
    const route = routes && (routes[url.pathname] ?? routes["*"]);
    if (!route) {
      res.writeHead(502, { "Content-Type": "text/plain" }).end(`no such host or page: ${host}${url.pathname}`);
      return;
    }
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      if (typeof route === "function") {
        route({ req, res, url, body });
        return;
      }
      const headers = { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store", ...(route.headers ?? {}) };
      res.writeHead(route.status ?? 200, headers).end(route.body ?? "");
    });
  }
}

export const page = (title, body, { head = "" } = {}) =>
  `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title>${head}</head><body>${body}</body></html>`;

export const redirect = (location, status = 302) => ({ status, headers: { Location: location }, body: "" });
