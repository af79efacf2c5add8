// The relay of the message transport. Runs in the named script world "frond", where the script
// message handler "frond" lives; the page world cannot see this world's objects (see ipc_page.js
// for the whole design).
//
// It takes message texts from DOM events on its own document and posts them as the envelope
// {"url": <this frame's location.href>, "message": <text>}. When the handler answers with a reply
// text, the relay hands it back to the page world as a DOM event.
(function () {
  'use strict';

  const MESSAGE_EVENT = '__frond_ipc_message__';
  const REPLY_EVENT = '__frond_ipc_reply__';

  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.frond;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;

  document.addEventListener(MESSAGE_EVENT, (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    let result;
    try {
      result = post(stringify({ url: window.location.href, message: text }));
    } catch (e) {
      return;
    }
    if (result && typeof result.then === 'function') {
      result.then(
        (reply) => {
          if (typeof reply === 'string' && reply !== '') {
            document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: reply }));
          }
        },
        () => {}
      );
    }
  });
})();
