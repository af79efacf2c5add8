// The bridge's page scripts run in Node.js's standard fetch/Headers/EventTarget/CustomEvent
// environment: the page world (bridge.js, ipc_page.js) and a relay listener like ipc_relay.js.
// Usage: node page_scripts.test.mjs <src/bridge/scripts>
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import test from 'node:test';
import vm from 'node:vm';

const dir = process.argv[2];
const KEY = 'ABCDEFGHIJ0123456789';

function load(name, fills = {}) {
  let source = readFileSync(join(dir, name), 'utf8');
  for (const [placeholder, value] of Object.entries(fills)) {
    source = source.replace(`'${placeholder}'`, JSON.stringify(value));
  }
  return source;
}

// A fresh page: its own global object with the web APIs the scripts use.
function page(fetchImpl, { objectGlobal = Object } = {}) {
  const warnings = [];
  const errors = [];
  const document = new EventTarget();
  const context = {
    Promise, Map, Object: objectGlobal, JSON, Array, Uint8Array, Uint32Array, ArrayBuffer, String, Set,
    Headers, Response, CustomEvent, EventTarget, setInterval, clearInterval, encodeURIComponent,
    crypto: globalThis.crypto,
    console: { warn: (...a) => warnings.push(a), error: (...a) => errors.push(a), log() {} },
    document,
    fetch: fetchImpl,
  };
  context.window = context;
  vm.createContext(context);
  vm.runInContext(load('bridge.js', {
    __FROND_INVOKE_KEY_VALUE__: KEY,
    __FROND_WINDOW_LABEL_VALUE__: 'main',
    __FROND_WEBVIEW_LABEL_VALUE__: 'main',
    __FROND_PATH_SEP_VALUE__: '/',
    __FROND_PATH_DELIMITER_VALUE__: ':',
    __FROND_PLATFORM_VALUE__: 'linux',
  }), context);
  vm.runInContext(load('ipc_page.js'), context);
  // The relay world's side: collect what the page hands over.
  const relayed = [];
  document.addEventListener('__frond_ipc_message__', (e) => relayed.push(e.detail));
  return { window: context, bridge: context.__FROND_BRIDGE__, warnings, errors, relayed, document };
}

const tick = () => new Promise((r) => setTimeout(r, 10));

test('invoke posts to the ipc scheme with the headers and resolves by Frond-Response', async () => {
  const requests = [];
  const p = page(async (url, init) => {
    requests.push({ url, init });
    return new Response(JSON.stringify('Vorlan'), {
      headers: { 'Content-Type': 'application/json', 'Frond-Response': 'ok' },
    });
  });
  assert.equal(p.window.isFrond, true);
  assert.equal(await p.bridge.invoke('plugin:app|name', { a: new Map([['k', 1]]) }, { headers: { 'X-Extra': '1', 'Frond-Callback': 'forged' } }), 'Vorlan');
  const { url, init } = requests[0];
  assert.equal(url, 'ipc://localhost/plugin%3Aapp%7Cname');
  assert.equal(init.method, 'POST');
  assert.equal(init.body, '{"a":{"k":1}}');
  assert.equal(init.headers.get('Content-Type'), 'application/json');
  assert.equal(init.headers.get('Frond-Invoke-Key'), KEY);
  assert.equal(init.headers.get('X-Extra'), '1');
  assert.match(init.headers.get('Frond-Callback'), /^\d+$/);
  assert.match(init.headers.get('Frond-Error'), /^\d+$/);
  assert.equal(p.bridge.callbacks.size, 0, 'both once-callbacks are gone');
});

test('error answers reject; text and bytes are read by content type; raw payloads are sent as bytes', async () => {
  const answers = [
    new Response('"Command plugin:window|set_title not allowed by ACL"', { headers: { 'Content-Type': 'application/json', 'Frond-Response': 'error' } }),
    new Response('missing Origin header', { status: 500, headers: { 'Content-Type': 'text/plain' } }),
    new Response(new Uint8Array([1, 2]), { headers: { 'Content-Type': 'application/octet-stream', 'Frond-Response': 'ok' } }),
  ];
  const bodies = [];
  const p = page(async (_url, init) => { bodies.push(init); return answers.shift(); });
  await assert.rejects(p.bridge.invoke('plugin:window|set_title'), (e) => e === 'Command plugin:window|set_title not allowed by ACL');
  await assert.rejects(p.bridge.invoke('x'), (e) => e === 'missing Origin header');
  const bytes = await p.bridge.invoke('plugin:image|rgba', new Uint8Array([9, 8]));
  assert.deepEqual([...new Uint8Array(bytes)], [1, 2]);
  assert.equal(bodies[2].headers.get('Content-Type'), 'application/octet-stream');
});

test('a failed fetch switches the page to the message transport once, with a warning', async () => {
  let fetches = 0;
  const p = page(async () => { fetches++; throw new TypeError('blocked'); });
  const first = p.bridge.invoke('plugin:app|name', { bytes: new Uint8Array([1, 2]) });
  await tick();
  assert.equal(p.warnings.length, 1);
  assert.equal(p.relayed.length, 1);
  const message = JSON.parse(p.relayed[0]);
  assert.equal(message.cmd, 'plugin:app|name');
  assert.equal(message.__FROND_INVOKE_KEY__, KEY);
  assert.equal(message.options.customProtocolIpcBlocked, true);
  assert.deepEqual(message.payload, { bytes: [1, 2] });
  // The shell answers through the relay's reply.
  p.document.dispatchEvent(new CustomEvent('__frond_ipc_reply__', { detail: JSON.stringify({ kind: 'value', id: message.callback, value: 'Vorlan' }) }));
  assert.equal(await first, 'Vorlan');
  // Later calls go straight to the message transport.
  p.bridge.invoke('plugin:app|version');
  await tick();
  assert.equal(fetches, 1);
  assert.equal(p.relayed.length, 2);
  assert.equal(p.warnings.length, 1);
});

test('runCallback with an unknown id warns; members cannot be replaced; metadata and path', () => {
  const p = page(async () => new Response(''));
  p.bridge.runCallback(12345, null);
  assert.equal(p.warnings.length, 1);
  assert.match(String(p.warnings[0][0]), /12345/);
  assert.throws(() => vm.runInContext('"use strict"; window.__FROND_BRIDGE__.invoke = null', p.window));
  assert.throws(() => vm.runInContext('"use strict"; window.ipc.postMessage = null', p.window));
  assert.deepEqual(JSON.parse(JSON.stringify(p.bridge.metadata)), { currentWindow: { label: 'main' }, currentWebview: { label: 'main' } });
  assert.deepEqual(JSON.parse(JSON.stringify(p.bridge.plugins.path)), { sep: '/', delimiter: ':' });
  assert.ok(Object.isFrozen(p.bridge.__FROND_PATTERN__));
  assert.equal(p.bridge.__FROND_PATTERN__.pattern, 'brownfield');
  assert.equal(p.bridge.convertFileSrc('/a b/c.png'), 'asset://localhost/%2Fa%20b%2Fc.png');
  assert.equal(p.bridge.convertFileSrc('x', 'ipc'), 'ipc://localhost/x');
  const id = p.bridge.transformCallback(() => 'kept');
  p.bridge.runCallback(id, 1);
  assert.ok(p.bridge.callbacks.has(id), 'a callback that is not once stays');
  p.bridge.unregisterCallback(id);
  assert.ok(!p.bridge.callbacks.has(id));
});

test('a channel reply makes the page fetch the data with the channel id header', async () => {
  const requests = [];
  const p = page(async (url, init) => {
    requests.push({ url, init });
    return new Response('{"big":true}', { headers: { 'Content-Type': 'application/json', 'Frond-Response': 'ok' } });
  });
  const id = await new Promise((resolve) => {
    const cb = p.bridge.transformCallback((data) => resolve(data), true);
    p.document.dispatchEvent(new CustomEvent('__frond_ipc_reply__', { detail: JSON.stringify({ kind: 'fetch', id: cb, channel: '99' }) }));
  });
  assert.deepEqual(id, { big: true });
  assert.equal(requests[0].url, 'ipc://localhost/plugin%3A__frond_channel__%7Cfetch');
  assert.equal(requests[0].init.headers.get('Frond-Channel-Id'), '99');
});

test('invoke before the bridge has its ipc member queues the call and sends it once ipc exists', async () => {
  // A page where the transport arrives late: the bridge script's own definition of "ipc" is held
  // back, as if another script supplied it afterwards.
  let deferredIpc = null;
  const objectGlobal = new Proxy(Object, {
    get(target, name) {
      if (name !== 'defineProperty') return Reflect.get(target, name);
      return (object, key, descriptor) => {
        if (key === 'ipc' && deferredIpc === null) {
          deferredIpc = () => Object.defineProperty(object, key, descriptor);
          return object;
        }
        return Object.defineProperty(object, key, descriptor);
      };
    },
  });
  const requests = [];
  const p = page(async (url, init) => {
    requests.push(url);
    return new Response(JSON.stringify('0.1.2'), {
      headers: { 'Content-Type': 'application/json', 'Frond-Response': 'ok' },
    });
  }, { objectGlobal });
  assert.equal(typeof p.bridge.ipc, 'undefined');
  const answer = p.bridge.invoke('plugin:app|version');
  await new Promise((r) => setTimeout(r, 120));
  assert.equal(requests.length, 0, 'nothing is sent while ipc is missing');
  deferredIpc();
  assert.equal(await answer, '0.1.2');
  assert.deepEqual(requests, ['ipc://localhost/plugin%3Aapp%7Cversion']);
});
