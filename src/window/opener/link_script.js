// Opener link script: hands link clicks that ask for a new tab or window ("_blank" target, or
// Ctrl/Shift held) to the desktop's default handler through `open_url`, instead of the web view.
// Installed at document start in every page of the main window; offers nothing to the page.
(function () {
  'use strict';

  const handledSchemes = ['http:', 'https:', 'mailto:', 'tel:'];

  // The resolved link address of an <a> element. SVG links carry their href as an animated
  // string, which is resolved against the document's base like an HTML link.
  function linkAddress(anchor) {
    const href = anchor.href;
    if (typeof href === 'string') return href;
    if (href && typeof href.baseVal === 'string' && href.baseVal !== '') {
      return new URL(href.baseVal, document.baseURI).href;
    }
    return '';
  }

  function onClick(event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;

    // From the innermost target outwards, through shadow trees.
    const anchor = event
      .composedPath()
      .find((node) => typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A');
    if (!anchor) return;
    const address = linkAddress(anchor);
    if (!address) return;

    const wantsNewWindow = anchor.getAttribute('target') === '_blank';
    if (!wantsNewWindow && !event.ctrlKey && !event.shiftKey) return;

    // An address that does not parse throws here and leaves the click to the web view.
    const url = new URL(address);
    if (!handledSchemes.includes(url.protocol)) return;

    event.preventDefault();
    // Not awaited: a refusal shows only as an unhandled rejection in the console.
    window.__FROND_BRIDGE__.invoke('plugin:opener|open_url', { url: url.href });
  }

  window.addEventListener('click', onClick);
})();
