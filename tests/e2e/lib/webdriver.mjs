// A small W3C WebDriver client (https://www.w3.org/TR/webdriver2/) over fetch, for WebKitWebDriver.
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

export class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(`${method} ${path}: ${status} ${value?.error ?? ""} ${value?.message ?? JSON.stringify(value)}`);
    this.value = value;
  }
}

// WebDriver requests still waiting for their answer, for the report of a case that hangs.
const pending = new Set();
export function pendingRequests() {
  return [...pending];
}

async function request(base, method, path, body) {
  const entry = `${method} ${path}`;
  pending.add(entry);
  try {
    return await send(base, method, path, body);
  } finally {
    pending.delete(entry);
  }
}

async function send(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { "Content-Type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    throw new WebDriverError(method, path, response.status, { message: text });
  }
  if (!response.ok) throw new WebDriverError(method, path, response.status, json.value);
  return json.value;
}

export class Session {
  static async create(base, capabilities) {
    const value = await request(base, "POST", "/session", { capabilities: { alwaysMatch: capabilities } });
    return new Session(base, value.sessionId, value.capabilities);
  }

  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
    this.closed = false;
  }

  call(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    await request(this.base, "DELETE", `/session/${this.id}`);
  }

  url() {
    return this.call("GET", "/url");
  }
  navigate(url) {
    return this.call("POST", "/url", { url });
  }
  title() {
    return this.call("GET", "/title");
  }
  execute(script, ...args) {
    return this.call("POST", "/execute/sync", { script, args });
  }
  executeAsync(script, ...args) {
    return this.call("POST", "/execute/async", { script, args });
  }
  handles() {
    return this.call("GET", "/window/handles");
  }
  windowRect() {
    return this.call("GET", "/window/rect");
  }
  setWindowRect(rect) {
    return this.call("POST", "/window/rect", rect);
  }
  async find(css) {
    const value = await this.call("POST", "/element", { using: "css selector", value: css });
    return value[ELEMENT];
  }
  async click(css) {
    const element = await this.find(css);
    return this.call("POST", `/element/${element}/click`, {});
  }
  // Presses and releases a mouse button over the element's centre (0 primary, 1 middle, 2 other).
  async clickWithButton(css, button) {
    const element = await this.find(css);
    await this.call("POST", "/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [
            { type: "pointerMove", duration: 0, origin: { [ELEMENT]: element }, x: 0, y: 0 },
            { type: "pointerDown", button },
            { type: "pointerUp", button },
          ],
        },
      ],
    });
    await this.call("DELETE", "/actions");
  }
}
