// Drag regions: a mousedown with the left button on an element inside a drag region moves the
// window (single click) or toggles maximisation (double click), through the bridge.
//
// data-frond-drag-region:
//   "deep"          the element and its whole subtree form a region;
//   "" or "true"    the element itself (not its children) is a region;
//   "false"         no region here, nor for the ancestors' regions.
// Searching upwards from the clicked element, an interactive element (button, link, form field,
// label, summary, editable or focusable element, element with an interactive role) ends the search
// unless it carries the attribute itself.
(function () {
  'use strict';

  const ATTRIBUTE = 'data-frond-drag-region';
  const INTERACTIVE_TAGS = new Set([
    'A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY', 'OPTION', 'DETAILS',
    'IFRAME', 'VIDEO', 'AUDIO',
  ]);
  const INTERACTIVE_ROLES = new Set([
    'button', 'link', 'checkbox', 'radio', 'textbox', 'searchbox', 'combobox', 'listbox',
    'option', 'menu', 'menubar', 'menuitem', 'menuitemcheckbox', 'menuitemradio', 'slider',
    'spinbutton', 'switch', 'tab', 'treeitem', 'gridcell', 'scrollbar',
  ]);

  function isInteractive(element) {
    if (INTERACTIVE_TAGS.has(element.tagName)) {
      return element.tagName !== 'A' || element.hasAttribute('href');
    }
    if (element.isContentEditable) return true;
    if (element.hasAttribute('tabindex') && element.tabIndex >= 0) return true;
    const role = (element.getAttribute('role') || '').trim().toLowerCase();
    return INTERACTIVE_ROLES.has(role);
  }

  function inDragRegion(target) {
    for (let element = target; element && element.nodeType === 1; element = element.parentElement) {
      const value = element.getAttribute(ATTRIBUTE);
      if (value !== null) {
        if (value === 'deep') return true;
        if (value === '' || value === 'true') return element === target;
        return false; // "false", and values we do not know, disable
      }
      if (isInteractive(element)) return false;
    }
    return false;
  }

  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
    const target = event.target instanceof Element ? event.target : null;
    if (!target || !inDragRegion(target)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const bridge = window.__FROND_BRIDGE__;
    if (!bridge || typeof bridge.invoke !== 'function') return;
    const command =
      event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
    bridge.invoke(command).catch((e) => console.error(e));
  });
})();
