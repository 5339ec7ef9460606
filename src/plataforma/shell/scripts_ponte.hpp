// The two scripts of the page bridge. The page-world script gives pages `window.vantri.invoke`;
// the isolated-world script, which page scripts cannot reach, relays each call to the shell with
// its own frame's real location, and relays the answer back. Only text crosses between the worlds.
#pragma once

#include <string_view>

namespace vantri::plataforma::shell {

inline constexpr std::string_view MUNDO_PONTE = "vantri-ponte";  // isolated script world
inline constexpr std::string_view MANIPULADOR_PONTE = "vantri";  // message handler name

// Page world. A call event carries "ID CALL_JSON"; an answer event carries "ID ENVELOPE_JSON",
// where the envelope is {"ok": bool, "valor": value}.
inline constexpr std::string_view SCRIPT_PAGINA_PONTE = R"JS((() => {
  if (window.vantri && window.vantri.invoke) return;
  const pendentes = new Map();
  let proximo = 1;
  window.addEventListener('vantri:resposta', (evento) => {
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
    const id = proximo++;
    pendentes.set(id, { resolve, reject });
    window.dispatchEvent(new CustomEvent('vantri:chamada', { detail: id + ' ' + chamada }));
  });
  Object.defineProperty(window, 'vantri', {
    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,
  });
})();)JS";

// Isolated world: posts [frame URL, is top frame, call text] to the shell's handler.
inline constexpr std::string_view SCRIPT_MUNDO_PONTE = R"JS((() => {
  const handler = window.webkit.messageHandlers.vantri;
  const responder = (id, envelope) => window.dispatchEvent(
      new CustomEvent('vantri:resposta', { detail: id + ' ' + envelope }));
  const falha = (e) => JSON.stringify({ ok: false, valor: String((e && e.message) || e) });
  window.addEventListener('vantri:chamada', (evento) => {
    const texto = evento.detail;
    if (typeof texto !== 'string') return;
    const espaco = texto.indexOf(' ');
    if (espaco <= 0) return;
    const id = texto.slice(0, espaco);
    let promessa;
    try {
      promessa = handler.postMessage(
          [String(window.location.href), window === window.top, texto.slice(espaco + 1)]);
    } catch (e) {
      responder(id, falha(e));
      return;
    }
    promessa.then((envelope) => responder(id, String(envelope)), (e) => responder(id, falha(e)));
  });
})();)JS";

// Isolated world: tells the shell which URL a click on a same-origin (or blob:/data:) link with a
// download attribute is about to fetch, so that navigation is taken as a download without the
// navigation policy. The shell uses the mark once, for the next navigation decision only.
inline constexpr std::string_view MANIPULADOR_DOWNLOAD = "vantri-download";
inline constexpr std::string_view SCRIPT_MUNDO_DOWNLOAD = R"JS((() => {
  const handler = window.webkit.messageHandlers['vantri-download'];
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
    handler.postMessage(alvo.href);
  });
})();)JS";

}  // namespace vantri::plataforma::shell
