// Placeholder filling: one left-to-right pass, so a filled value is never scanned again.
#include "plataforma/atualizador/endpoint.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace vantri::plataforma::atualizador {

namespace {

// Whether `texto` starts with `padrao`, ignoring ASCII case (percent-encoding hex may be lower).
bool comeca_com(std::string_view texto, std::string_view padrao) {
  // A prefix longer than the text can never match, and this check also keeps the index loop inside
  // texto.
  if (texto.size() < padrao.size()) return false;
  for (std::size_t i = 0; i < padrao.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(texto[i])) !=
        std::tolower(static_cast<unsigned char>(padrao[i])))
      return false;
  }
  return true;
}

}  // namespace

// Delimiters ignore case but names must match exactly: with arquitetura "x86_64",
// "a/%7b%7barch%7d%7d/b" becomes "a/x86_64/b", while "{{Arch}}" is left as is.
std::string preencher_endpoint(std::string_view modelo, const ValoresEndpoint& valores) {
  const std::array<std::pair<std::string_view, std::string_view>, 3> nomes{{
      {"target", valores.alvo},
      {"arch", valores.arquitetura},
      {"current_version", valores.versao},
  }};
  std::string saida;
  saida.reserve(modelo.size());
  while (!modelo.empty()) {
    bool trocado = false;
    // Each pair is tried whole, so a "{{" opener must close with "}}" and "%7B%7B" with "%7D%7D";
    // a mixed form is not replaced.
    for (auto [abre, fecha] :
         {std::pair<std::string_view, std::string_view>{"{{", "}}"}, {"%7B%7B", "%7D%7D"}}) {
      if (!comeca_com(modelo, abre)) continue;
      for (auto [nome, valor] : nomes) {
        auto resto = modelo.substr(abre.size());
        if (resto.starts_with(nome) && comeca_com(resto.substr(nome.size()), fecha)) {
          saida += valor;
          modelo.remove_prefix(abre.size() + nome.size() + fecha.size());
          trocado = true;
          break;
        }
      }
      if (trocado) break;
    }
    // No placeholder starts here, for example "{{os}}" or an unclosed "{{": one character is
    // copied, so the loop always advances.
    if (!trocado) {
      saida += modelo.front();
      modelo.remove_prefix(1);
    }
  }
  return saida;
}

}  // namespace vantri::plataforma::atualizador
