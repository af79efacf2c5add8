// The bridge object and the shell flag. Injected at document start into every document and frame,
// in the page's own script world, before the page's scripts run.
//
// Placeholders filled by the shell when it builds the script (bridge/page_scripts.cpp):
// the invoke key, the window and web view labels, the platform's path separator and delimiter, and
// the platform name. Each is a quoted string literal replaced by a JSON string.
(function () {
  'use strict';

  const INVOKE_KEY = '__FROND_INVOKE_KEY_VALUE__';
  const WINDOW_LABEL = '__FROND_WINDOW_LABEL_VALUE__';
  const WEBVIEW_LABEL = '__FROND_WEBVIEW_LABEL_VALUE__';
  const PATH_SEP = '__FROND_PATH_SEP_VALUE__';
  const PATH_DELIMITER = '__FROND_PATH_DELIMITER_VALUE__';
  const PLATFORM = '__FROND_PLATFORM_VALUE__';

  const TO_IPC_KEY = '__FROND_TO_IPC__';

  Object.defineProperty(window, 'isFrond', { value: true, enumerable: false });

  if (!window.__FROND_BRIDGE__) {
    Object.defineProperty(window, '__FROND_BRIDGE__', {
      value: { plugins: {} },
      writable: false,
      configurable: false,
      enumerable: false,
    });
  }
  const bridge = window.__FROND_BRIDGE__;
  if (Object.prototype.hasOwnProperty.call(bridge, 'invoke')) return; // already set up

  const define = (target, name, value) =>
    Object.defineProperty(target, name, {
      value,
      writable: false,
      configurable: false,
      enumerable: true,
    });

  function deepFreeze(object) {
    for (const value of Object.values(object)) {
      if (value && typeof value === 'object') deepFreeze(value);
    }
    return Object.freeze(object);
  }

  // ---- Callbacks -------------------------------------------------------------------------------

  const callbacks = new Map();

  function freshId() {
    const buffer = new Uint32Array(1);
    let id;
    do {
      window.crypto.getRandomValues(buffer);
      id = buffer[0];
    } while (callbacks.has(id));
    return id;
  }

  function transformCallback(callback, once = false) {
    const id = freshId();
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id);
      return callback && callback(data);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(
        '[Frond] callback id ' + id + ' not found; the page may have been reloaded ' +
          'while a command was running'
      );
    }
  }

  // ---- Invoke ----------------------------------------------------------------------------------

  const pending = [];
  let retryTimer = null;

  function send(message) {
    if (typeof bridge.ipc === 'function') {
      bridge.ipc(message);
      return;
    }
    // The transport is not there yet: keep the call and look again every 50 ms.
    pending.push(message);
    if (retryTimer === null) {
      retryTimer = setInterval(() => {
        if (typeof bridge.ipc !== 'function') return;
        clearInterval(retryTimer);
        retryTimer = null;
        for (const queued of pending.splice(0)) bridge.ipc(queued);
      }, 50);
    }
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((result) => {
        resolve(result);
        unregisterCallback(error);
      }, true);
      const error = transformCallback((failure) => {
        reject(failure);
        unregisterCallback(callback);
      }, true);
      send({ cmd, callback, error, payload, options });
    });
  }

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath);
    if (PLATFORM === 'windows') return 'http://' + protocol + '.localhost/' + path;
    return protocol + '://localhost/' + path;
  }

  // ---- Transports ------------------------------------------------------------------------------

  // JSON.stringify replacer: Maps become objects, byte buffers arrays of numbers, and an object
  // with a to-IPC method its result.
  function replacer(_key, value) {
    if (value instanceof Map) return Object.fromEntries(value.entries());
    if (value instanceof Uint8Array) return Array.from(value);
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (value && typeof value === 'object' && typeof value[TO_IPC_KEY] === 'function') {
      return value[TO_IPC_KEY]();
    }
    return value;
  }

  function encodePayload(payload) {
    if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload)) {
      return { contentType: 'application/octet-stream', body: payload };
    }
    if (Array.isArray(payload)) {
      return { contentType: 'application/octet-stream', body: new Uint8Array(payload) };
    }
    return { contentType: 'application/json', body: JSON.stringify(payload, replacer) };
  }

  function plainHeaders(headers) {
    if (!headers) return undefined;
    if (typeof Headers !== 'undefined' && headers instanceof Headers) {
      return Object.fromEntries(headers.entries());
    }
    return headers;
  }

  let customProtocolFailed = false;

  function postThroughMessage(message) {
    const options = Object.assign({}, message.options, {
      headers: plainHeaders(message.options && message.options.headers),
      customProtocolIpcBlocked: customProtocolFailed,
    });
    const text = JSON.stringify(
      {
        cmd: message.cmd,
        callback: message.callback,
        error: message.error,
        options,
        payload: message.payload,
        __FROND_INVOKE_KEY__: INVOKE_KEY,
      },
      replacer
    );
    window.ipc.postMessage(text);
  }

  function readBody(response) {
    const type = (response.headers.get('Content-Type') || '').split(',')[0];
    if (type === 'application/json') return response.json();
    if (type === 'text/plain') return response.text();
    return response.arrayBuffer();
  }

  function postMessage(message) {
    if (customProtocolFailed) {
      postThroughMessage(message);
      return;
    }
    const { cmd, callback, error, payload, options } = message;
    const { contentType, body } = encodePayload(payload);
    const headers = new Headers(plainHeaders(options && options.headers) || {});
    headers.set('Content-Type', contentType);
    headers.set('Frond-Callback', String(callback));
    headers.set('Frond-Error', String(error));
    headers.set('Frond-Invoke-Key', INVOKE_KEY);
    fetch(convertFileSrc(cmd, 'ipc'), { method: 'POST', body, headers }).then(
      (response) => {
        const id = response.headers.get('Frond-Response') === 'ok' ? callback : error;
        return readBody(response).then((data) => runCallback(id, data));
      },
      (reason) => {
        console.warn(
          '[Frond] the custom protocol transport failed; using the message transport ' +
            'for the rest of this page',
          reason
        );
        customProtocolFailed = true;
        postThroughMessage(message);
      }
    );
  }

  const pattern = deepFreeze({ pattern: 'brownfield' });

  function ipc(message) {
    if (pattern.pattern === 'brownfield') {
      bridge.postMessage(message);
    } else {
      console.error('[Frond] unsupported bridge pattern ' + pattern.pattern);
    }
  }

  define(bridge, 'transformCallback', transformCallback);
  define(bridge, 'unregisterCallback', unregisterCallback);
  define(bridge, 'runCallback', runCallback);
  define(bridge, 'callbacks', callbacks);
  define(bridge, 'invoke', invoke);
  define(bridge, 'convertFileSrc', convertFileSrc);
  define(bridge, 'postMessage', postMessage);
  define(bridge, 'ipc', ipc);
  define(bridge, 'metadata', {
    currentWindow: { label: WINDOW_LABEL },
    currentWebview: { label: WEBVIEW_LABEL },
  });
  define(bridge, '__FROND_PATTERN__', pattern);
  if (!bridge.plugins) define(bridge, 'plugins', {});
  define(bridge.plugins, 'path', Object.freeze({ sep: PATH_SEP, delimiter: PATH_DELIMITER }));
})();
