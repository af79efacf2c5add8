// Run by the shell in the listening page after a listen call; called as
// (event, eventId, target, handlerId). Makes the page listener registry and the event's entry if
// they are missing, then records the listener. Event-id entries stay configurable so that an
// unlisten can delete them.
(function (event, eventId, target, handlerId) {
  const registryName = '__internal_unstable_listeners_object_id__';
  const hasOwn = (object, key) => Object.prototype.hasOwnProperty.call(object, key);
  if (!hasOwn(window, registryName)) {
    Object.defineProperty(window, registryName, { value: {} });
  }
  const registry = window[registryName];
  if (!hasOwn(registry, event)) {
    Object.defineProperty(registry, event, { value: {} });
  }
  Object.defineProperty(registry[event], eventId, {
    value: { target, handlerId },
    configurable: true,
  });
})
