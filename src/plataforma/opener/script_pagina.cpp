// The opener's page script: sends links that would open a new window to the system's handler.
#include "plataforma/opener/opener.hpp"

namespace vantri::plataforma::opener {

namespace {

// Runs at the start of every frame. The listener sits on window in the bubble phase, so it sees a
// click after the page's handlers on the link and the document, and leaves alone any click the
// page has cancelled. A link "opens a new window" when its target (or, without a target
// attribute, the first <base target> of its document) is "_blank", compared ASCII
// case-insensitively as browsing-context keywords are; ctrl or shift asks for one as well. The
// super (meta) and alt keys are left to the webview, as are buttons other than the primary one.
constexpr const char* SCRIPT = R"js((() => {
  'use strict';
  const MARCA = '__vantriOpenerLinks';
  if (Object.prototype.hasOwnProperty.call(window, MARCA)) return;
  Object.defineProperty(window, MARCA, { value: true });

  const COMANDO = 'plugin:opener|open_url';
  const ESQUEMAS = ['http:', 'https:', 'mailto:', 'tel:'];
  const HTML = 'http://www.w3.org/1999/xhtml';

  const linkDoClique = (evento) => {
    const caminho = typeof evento.composedPath === 'function' ? evento.composedPath() : [evento.target];
    for (const no of caminho) {
      if (no && no.nodeType === 1 && no.namespaceURI === HTML &&
          (no.localName === 'a' || no.localName === 'area') && no.hasAttribute('href')) {
        return no;
      }
    }
    return null;
  };

  const alvoDoLink = (link) => {
    if (link.hasAttribute('target')) return link.getAttribute('target');
    const base = link.ownerDocument.querySelector('base[target]');
    return base ? base.getAttribute('target') : '';
  };

  window.addEventListener('click', (evento) => {
    if (evento.defaultPrevented || evento.button !== 0 || evento.metaKey || evento.altKey) return;
    const link = linkDoClique(evento);
    if (!link) return;
    const novaJanela = alvoDoLink(link).toLowerCase() === '_blank';
    if (!novaJanela && !evento.ctrlKey && !evento.shiftKey) return;
    let url;
    try {
      url = new URL(link.href);
    } catch (_) {
      return;
    }
    if (!ESQUEMAS.includes(url.protocol)) return;
    evento.preventDefault();
    const ponte = window.vantri;
    if (!ponte || typeof ponte.invoke !== 'function') return;
    try {
      Promise.resolve(ponte.invoke(COMANDO, { url: url.href })).catch(() => {});
    } catch (_) {
      // A refused call does nothing, like any other.
    }
  });
})();
)js";

}  // namespace

std::string Opener::script_pagina() const { return SCRIPT; }

}  // namespace vantri::plataforma::opener
