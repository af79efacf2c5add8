// window.ipc for the message transport, in the page's own script world.
//
// Why a relay: the script message handler is registered in the named script world "frond", where
// page scripts cannot reach it. The page world and the named world share the DOM and nothing else,
// so the page hands its message text to the relay (ipc_relay.js) as the detail of a DOM event on
// its own document. The relay posts it together with its own frame's location.href: a page can
// only dispatch events into documents it can script (its own, or same-origin ones), so it cannot
// make another origin's relay speak for it, and the address the shell receives is always the
// address of the document whose relay posted.
//
// Replies: when the shell answers through the handler's reply, the relay dispatches the reply text
// as a DOM event, and this script applies it (runCallback, a byte buffer, or a channel fetch).
(function () {
  'use strict';

  const MESSAGE_EVENT = '__frond_ipc_message__';
  const REPLY_EVENT = '__frond_ipc_reply__';
  const CHANNEL_FETCH = 'plugin:__frond_channel__|fetch';

  if (Object.prototype.hasOwnProperty.call(window, 'ipc')) return;

  const dispatch = EventTarget.prototype.dispatchEvent;

  function postMessage(message) {
    dispatch.call(document, new CustomEvent(MESSAGE_EVENT, { detail: String(message) }));
  }

  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({ postMessage }),
    writable: false,
    configurable: false,
    enumerable: false,
  });

  function applyReply(text) {
    let reply;
    try {
      reply = JSON.parse(text);
    } catch (e) {
      console.error('[Frond] malformed reply', e);
      return;
    }
    const bridge = window.__FROND_BRIDGE__;
    switch (reply.kind) {
      case 'value':
        bridge.runCallback(reply.id, reply.value);
        break;
      case 'buffer':
        bridge.runCallback(reply.id, new Uint8Array(reply.bytes).buffer);
        break;
      case 'fetch':
        bridge
          .invoke(CHANNEL_FETCH, null, { headers: { 'Frond-Channel-Id': reply.channel } })
          .then((data) => bridge.runCallback(reply.id, data))
          .catch((e) => console.error(e));
        break;
      case 'console-error':
        console.error(reply.text);
        break;
      default:
        break;
    }
  }

  document.addEventListener(REPLY_EVENT, (event) => {
    if (typeof event.detail === 'string') applyReply(event.detail);
  });
})();
