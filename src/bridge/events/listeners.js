// Page side of the bridge's events, injected at document start into every document.
//
// window.__internal_unstable_listeners_object_id__ (made by the shell's listen script):
//   { [event name]: { [event id]: {target, handlerId} } }
// window.__internal_unstable_listeners_function_id__(eventData, ids): delivers one event to the
//   listeners `ids` of this page; each gets eventData with `id` set to its own event id.
// window.__FROND_EVENTS__.unregisterListener(event, eventId): drops a listener and its callback.
(function () {
  'use strict';

  const registryName = '__internal_unstable_listeners_object_id__';
  const dispatchName = '__internal_unstable_listeners_function_id__';
  const hasOwn = (object, key) => Object.prototype.hasOwnProperty.call(object, key);

  function listenersOf(event) {
    const registry = hasOwn(window, registryName) ? window[registryName] : undefined;
    return registry && hasOwn(registry, event) ? registry[event] : undefined;
  }

  function dispatch(eventData, ids) {
    const listeners = listenersOf(eventData.event);
    if (!listeners) return;
    for (const id of ids) {
      if (!hasOwn(listeners, id)) continue;
      eventData.id = id;
      try {
        window.__FROND_BRIDGE__.runCallback(listeners[id].handlerId, eventData);
      } catch (error) {
        // One failing handler must not keep the event from the others.
        console.error(error);
      }
    }
  }

  function unregisterListener(event, eventId) {
    const listeners = listenersOf(event);
    if (!listeners || !hasOwn(listeners, eventId)) return;
    const handlerId = listeners[eventId].handlerId;
    delete listeners[eventId];
    window.__FROND_BRIDGE__.unregisterCallback(handlerId);
  }

  if (!hasOwn(window, dispatchName)) {
    Object.defineProperty(window, dispatchName, { value: dispatch });
  }
  if (!hasOwn(window, '__FROND_EVENTS__')) {
    Object.defineProperty(window, '__FROND_EVENTS__', {
      value: Object.freeze({ unregisterListener }),
    });
  }
})();
