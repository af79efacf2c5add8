// Run by the shell in the page after an unlisten call; called as (event, eventId). Drops the
// listener's registry entry and unregisters its callback, like __FROND_EVENTS__.unregisterListener.
(function (event, eventId) {
  const registryName = '__internal_unstable_listeners_object_id__';
  const hasOwn = (object, key) => Object.prototype.hasOwnProperty.call(object, key);
  const registry = hasOwn(window, registryName) ? window[registryName] : undefined;
  const listeners = registry && hasOwn(registry, event) ? registry[event] : undefined;
  if (!listeners || !hasOwn(listeners, eventId)) return;
  const handlerId = listeners[eventId].handlerId;
  delete listeners[eventId];
  window.__FROND_BRIDGE__.unregisterCallback(handlerId);
})
