// The scripts of the page bridge. The page-world script gives pages `window.vantri.invoke`; the
// isolated-world script, which page scripts cannot reach, relays each call to the shell with its
// own frame's real location, and relays the answer back. Only text crosses between the worlds.
// A third, isolated too, tells the shell about clicks on links.
#pragma once

#include <string_view>

namespace vantri::plataforma::shell {

inline constexpr std::string_view MUNDO_PONTE = "vantri-ponte";  // isolated script world
inline constexpr std::string_view MANIPULADOR_PONTE = "vantri";  // message handler name

// Calls and answers travel as events on a channel: an element that is never in any document. Page
// scripts hold no reference to it, and document.open(), which drops the listeners of the window
// and of every node of the document, leaves it alone, so no page can cut the bridge. The page
// world makes the channel and hands it to the isolated world once, at the start of the document
// and before any page script, as the related target of a "vantri:canal" event on the window;
// whichever of the two scripts runs second completes the hand-over ("vantri:pronto" asks for it
// again, "vantri:ligado" says it is done). A call made without a relay is refused at once.
//
// Page world. A call event carries "ID CALL_JSON"; an answer event carries "ID ENVELOPE_JSON",
// where the envelope is {"ok": bool, "valor": value}.
inline constexpr std::string_view SCRIPT_PAGINA_PONTE = R"JS((() => {
  if (window.vantri && window.vantri.invoke) return;
  const pendentes = new Map();
  let proximo = 1;
  const canal = document.createElement('span');
  let ligado = false;
  const oferecer = () => window.dispatchEvent(new MouseEvent('vantri:canal', { relatedTarget: canal }));
  canal.addEventListener('vantri:ligado', () => {
    ligado = true;
    window.removeEventListener('vantri:pronto', oferecer);
  });
  canal.addEventListener('vantri:resposta', (evento) => {
    const texto = evento.detail;
    if (typeof texto !== 'string') return;
    const espaco = texto.indexOf(' ');
    const id = Number(texto.slice(0, espaco));
    const pendente = pendentes.get(id);
    if (!pendente) return;
    pendentes.delete(id);
    let envelope;
    try {
      envelope = JSON.parse(texto.slice(espaco + 1));
    } catch (e) {
      pendente.reject('invalid answer from the shell');
      return;
    }
    if (envelope.ok === true) pendente.resolve(envelope.valor);
    else pendente.reject(envelope.valor);
  });
  window.addEventListener('vantri:pronto', oferecer);
  oferecer();
  const latin1 = (bytes) => {
    let texto = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      texto += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return texto;
  };
  const invoke = (command, payload) => new Promise((resolve, reject) => {
    let chamada;
    try {
      if (typeof command !== 'string' || command === '') {
        throw new TypeError('the command must be a non-empty string');
      }
      const corpo = { cmd: command };
      if (payload instanceof ArrayBuffer) {
        corpo.bytes = latin1(new Uint8Array(payload));
      } else if (ArrayBuffer.isView(payload)) {
        corpo.bytes = latin1(new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength));
      } else if (typeof payload === 'function' || typeof payload === 'symbol' ||
                 typeof payload === 'bigint') {
        throw new TypeError('the payload must be a JSON value or bytes');
      } else if (payload !== undefined) {
        corpo.args = payload;
      }
      // JSON.stringify would silently drop functions and symbols; refuse them instead.
      chamada = JSON.stringify(corpo, (chave, valor) => {
        if (typeof valor === 'function' || typeof valor === 'symbol') {
          throw new TypeError('the payload must be a JSON value or bytes');
        }
        return valor;
      });
    } catch (e) {
      reject(String((e && e.message) || e));
      return;
    }
    // Both scripts run before any page script: a channel not taken by then never will be, and a
    // call would never be answered.
    if (!ligado) {
      reject('the bridge is not available in this frame');
      return;
    }
    const id = proximo++;
    pendentes.set(id, { resolve, reject });
    canal.dispatchEvent(new CustomEvent('vantri:chamada', { detail: id + ' ' + chamada }));
  });
  Object.defineProperty(window, 'vantri', {
    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,
  });
})();)JS";

// Isolated world: posts "FRAME_URL\nTOP\nID CALL_JSON" to the shell's handler, where TOP is "1"
// for the top frame and "0" otherwise (a serialised URL holds no newline). One string crosses to
// the shell faster than an array. The channel is taken once: a later "vantri:canal" is ignored.
inline constexpr std::string_view SCRIPT_MUNDO_PONTE = R"JS((() => {
  const handler = window.webkit.messageHandlers.vantri;
  let canal = null;
  const responder = (id, envelope) => canal.dispatchEvent(
      new CustomEvent('vantri:resposta', { detail: id + ' ' + envelope }));
  const falha = (e) => JSON.stringify({ ok: false, valor: String((e && e.message) || e) });
  const chamar = (evento) => {
    const texto = evento.detail;
    if (typeof texto !== 'string') return;
    const espaco = texto.indexOf(' ');
    if (espaco <= 0) return;
    const id = texto.slice(0, espaco);
    let promessa;
    try {
      promessa = handler.postMessage(String(window.location.href) + '\n' +
                                     (window === window.top ? '1' : '0') + '\n' + texto);
    } catch (e) {
      responder(id, falha(e));
      return;
    }
    promessa.then((envelope) => responder(id, String(envelope)), (e) => responder(id, falha(e)));
  };
  const aceitar = (evento) => {
    const no = evento.relatedTarget;
    if (canal !== null || !(no instanceof Node)) return;
    canal = no;
    window.removeEventListener('vantri:canal', aceitar, true);
    canal.addEventListener('vantri:chamada', chamar);
    canal.dispatchEvent(new CustomEvent('vantri:ligado'));
  };
  window.addEventListener('vantri:canal', aceitar, true);
  window.dispatchEvent(new CustomEvent('vantri:pronto'));
})();)JS";

// Isolated world: tells the shell about clicks (by a person or by script) on links, as
// "KIND TOP URL" without spaces between: KIND "n" for a link of the top document, whose
// navigation is then known to be the main frame's; KIND "d" for a same-origin (or blob:/data:)
// link with a download attribute, whose navigation is taken as a download without the navigation
// policy. TOP is "1" in the top frame, "0" elsewhere. The shell uses a mark once, for the next
// navigation decision only, and only when that decision is for the marked URL.
inline constexpr std::string_view MANIPULADOR_CLIQUE = "vantri-clique";
inline constexpr std::string_view SCRIPT_MUNDO_CLIQUE = R"JS((() => {
  const handler = window.webkit.messageHandlers['vantri-clique'];
  const HTML = 'http://www.w3.org/1999/xhtml';
  const topo = () => (window === window.top ? '1' : '0');
  const linkDoClique = (evento) => {
    for (const no of evento.composedPath()) {
      if (no instanceof Element && no.namespaceURI === HTML &&
          (no.localName === 'a' || no.localName === 'area') && no.hasAttribute('href')) {
        return no;
      }
    }
    return null;
  };
  // Capture phase: a page handler that stops the click cannot hide it from the shell.
  window.addEventListener('click', (evento) => {
    if (evento.button !== 0 || topo() !== '1') return;
    const link = linkDoClique(evento);
    if (link && link.href) handler.postMessage('n1' + link.href);
  }, true);
  window.addEventListener('click', (evento) => {
    if (evento.defaultPrevented || evento.button !== 0) return;
    const alvo = evento.target instanceof Element ? evento.target.closest('a[download]') : null;
    if (!alvo || !alvo.href) return;
    let url;
    try {
      url = new URL(alvo.href);
    } catch (e) {
      return;
    }
    if (url.protocol !== 'blob:' && url.protocol !== 'data:' && url.origin !== location.origin) {
      return;
    }
    handler.postMessage('d' + topo() + alvo.href);
  });
})();)JS";

}  // namespace vantri::plataforma::shell
