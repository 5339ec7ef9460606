// The URI scheme handler of the local content. The scheme is secure (a secure context for its
// pages) and local (remote pages cannot load or frame it).
#include "plataforma/shell/esquema_local.hpp"

#include <gio/gio.h>
#include <webkit/webkit.h>

#include <string>

#include "plataforma/shell/brotli.hpp"
#include "plataforma/shell/mensagem_ponte.hpp"
#include "plataforma/shell/objeto_g.hpp"

namespace vantri::plataforma::shell {

namespace {

// The key under which each web context keeps its current copy of the assets.
constexpr const char* CHAVE_RECURSOS = "vantri-recursos";

void falhar(WebKitURISchemeRequest* pedido, GIOErrorEnum codigo, const std::string& mensagem) {
  // The literal form copies the message as given, so a '%' in a path is not read as a format
  // directive.
  GError* erro = g_error_new_literal(G_IO_ERROR, codigo, mensagem.c_str());
  webkit_uri_scheme_request_finish_error(pedido, erro);
  g_error_free(erro);
}

// The guess uses both the path and the decoded bytes, and when no MIME type comes out, the content
// is sent as generic binary.
std::string tipo_mime(const std::string& caminho, const std::vector<std::uint8_t>& dados) {
  TextoG tipo(g_content_type_guess(caminho.c_str(), dados.data(), dados.size(), nullptr));
  TextoG mime(g_content_type_get_mime_type(tipo.get()));
  if (mime.vazio()) return "application/octet-stream";
  // The embedded assets are written in UTF-8; say so rather than let text fall back to Latin-1.
  std::string texto = mime.get();
  if (texto.starts_with("text/") || texto == "application/javascript") texto += "; charset=utf-8";
  return texto;
}

void ao_pedir(WebKitURISchemeRequest* pedido, gpointer contexto) {
  // The assets are looked up on every request, so a later servir_conteudo_local call takes effect
  // at the next request without registering the scheme again.
  const auto* recursos =
      static_cast<const Recursos*>(g_object_get_data(G_OBJECT(contexto), CHAVE_RECURSOS));
  auto url = url::Url::parse(webkit_uri_scheme_request_get_uri(pedido));
  // Only the local host is served: an unparsable URI, any other host or a context without assets
  // all end as not found.
  if (recursos == nullptr || !url || url->hostname() != HOST_LOCAL) {
    falhar(pedido, G_IO_ERROR_NOT_FOUND, "no such local content");
    return;
  }
  std::string caminho(url->pathname());
  if (caminho.empty() || caminho == "/") caminho = "/index.html";
  auto entrada = recursos->entradas.find(caminho);
  if (entrada == recursos->entradas.end()) {
    falhar(pedido, G_IO_ERROR_NOT_FOUND, "no local content at " + caminho);
    return;
  }
  // Each request decompresses the asset again, and a corrupt entry ends the request with the
  // decoder's message.
  auto dados = descomprimir_brotli(entrada->second.brotli);
  if (!dados) {
    falhar(pedido, G_IO_ERROR_INVALID_DATA, "local content " + caminho + ": " + dados.error());
    return;
  }
  const std::string mime = tipo_mime(caminho, *dados);
  // The bytes move to a heap vector owned by the GBytes, whose free function deletes it when the
  // last reference goes, so WebKit can keep reading after this function returns.
  auto* guardados = new std::vector<std::uint8_t>(std::move(*dados));
  GBytes* bytes = g_bytes_new_with_free_func(
      guardados->data(), guardados->size(),
      [](gpointer v) { delete static_cast<std::vector<std::uint8_t>*>(v); }, guardados);
  GInputStream* fluxo = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(pedido, fluxo, static_cast<gint64>(g_bytes_get_size(bytes)),
                                   mime.c_str());
  g_object_unref(fluxo);
  g_bytes_unref(bytes);
}

}  // namespace

void servir_conteudo_local(WebKitWebContext* contexto, const Recursos& recursos) {
  // This is checked before the data is replaced, because replacing it deletes the previous copy.
  const bool registrado = g_object_get_data(G_OBJECT(contexto), CHAVE_RECURSOS) != nullptr;
  g_object_set_data_full(G_OBJECT(contexto), CHAVE_RECURSOS, new Recursos(recursos),
                         [](gpointer r) { delete static_cast<Recursos*>(r); });
  // A second call only swaps the assets, so the scheme is registered with WebKit only once per
  // context.
  if (registrado) return;
  const std::string esquema(ESQUEMA_LOCAL);
  // The context itself is the handler's user data, which is how ao_pedir finds the assets stored
  // on it.
  webkit_web_context_register_uri_scheme(contexto, esquema.c_str(), ao_pedir, contexto, nullptr);
  WebKitSecurityManager* seguranca = webkit_web_context_get_security_manager(contexto);
  webkit_security_manager_register_uri_scheme_as_secure(seguranca, esquema.c_str());
  webkit_security_manager_register_uri_scheme_as_local(seguranca, esquema.c_str());
}

}  // namespace vantri::plataforma::shell
