// Release record reader on nlohmann/json, without exceptions: a wrong type is an error value.
#include "plataforma/atualizador/registro_lancamento.hpp"

#include "plataforma/json/json.hpp"

namespace vantri::plataforma::atualizador {

namespace {

// Every error here starts with "release record: ".
std::unexpected<ErroAtualizador> falha(std::string mensagem) {
  return std::unexpected(ErroAtualizador{"release record: " + std::move(mensagem)});
}

// A member that, when present, must be a string.
std::expected<std::optional<std::string>, ErroAtualizador> texto_opcional(const Json& objeto,
                                                                          const char* nome) {
  auto it = objeto.find(nome);
  // A missing member and a JSON null both give an empty optional. For example, "notes": null is
  // accepted, while "notes": 3 is an error.
  if (it == objeto.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return falha(std::string(nome) + " is not a string");
  return it->get<std::string>();
}

}  // namespace

std::expected<Lancamento, ErroAtualizador> ler_registro_lancamento(std::string_view json,
                                                                   std::string_view plataforma) {
  // With exceptions off, malformed text yields a discarded value instead of throwing. The callback
  // is nullptr, so no parse events are filtered.
  auto raiz = Json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (raiz.is_discarded()) return falha("not JSON");
  if (!raiz.is_object()) return falha("not an object");

  auto versao_texto = texto_opcional(raiz, "version");
  if (!versao_texto) return std::unexpected(versao_texto.error());
  // Of the top-level members, only "version" is required.
  if (!*versao_texto) return falha("no version");
  auto versao = semver::Version::parse(**versao_texto);
  if (!versao) return falha("version is not a semantic version");

  auto notas = texto_opcional(raiz, "notes");
  if (!notas) return std::unexpected(notas.error());
  auto data = texto_opcional(raiz, "pub_date");
  if (!data) return std::unexpected(data.error());

  // `fonte` stays at the root unless this platform has an entry under "platforms". If "platforms"
  // exists but lacks this platform, the top-level url and signature are used.
  const Json* fonte = &raiz;
  if (auto plataformas = raiz.find("platforms"); plataformas != raiz.end()) {
    if (!plataformas->is_object()) return falha("platforms is not an object");
    if (auto entrada = plataformas->find(std::string(plataforma)); entrada != plataformas->end()) {
      if (!entrada->is_object()) return falha("platform entry is not an object");
      fonte = &*entrada;
    }
  }
  auto url_texto = texto_opcional(*fonte, "url");
  if (!url_texto) return std::unexpected(url_texto.error());
  auto assinatura = texto_opcional(*fonte, "signature");
  if (!assinatura) return std::unexpected(assinatura.error());
  // Both values come from the same object. A platform entry with only "url" does not borrow a
  // top-level "signature".
  if (!*url_texto || !*assinatura) return falha("no url and signature for this platform");

  auto url = url::Url::parse(**url_texto);
  if (!url) return falha("url does not parse");
  // Only an https URL is accepted.
  if (url->scheme() != "https") return falha("url is not https");

  // The values are moved into the Lancamento fields in their declared order.
  return Lancamento{std::move(*versao), std::move(*notas), std::move(*data), std::move(*url),
                    std::move(**assinatura)};
}

}  // namespace vantri::plataforma::atualizador
