// Reading page calls with limits and writing answer envelopes. The depth is measured before
// parsing so that no nesting the page sends can make the parser or the value tree recurse deeply.
#include "plataforma/shell/mensagem_ponte.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vantri::plataforma::shell {

namespace {

// The deepest nesting of arrays and objects in JSON text, ignoring brackets inside strings.
int profundidade(std::string_view texto) {
  int atual = 0, maxima = 0;
  bool em_texto = false, escape = false;
  for (char c : texto) {
    if (em_texto) {
      if (escape) {
        escape = false;
      } else if (c == '\\') {
        escape = true;
      } else if (c == '"') {
        em_texto = false;
      }
      continue;
    }
    if (c == '"') {
      em_texto = true;
    } else if (c == '[' || c == '{') {
      maxima = std::max(maxima, ++atual);
    } else if (c == ']' || c == '}') {
      --atual;
    }
  }
  return maxima;
}

// UTF-8 text whose code points are all below 256, back to the bytes they stand for.
std::expected<std::vector<std::uint8_t>, std::string> bytes_de_latin1(std::string_view utf8) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<std::uint8_t>(utf8[i]);
    if (c < 0x80) {
      bytes.push_back(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      auto seguinte = static_cast<std::uint8_t>(utf8[++i]);
      bytes.push_back(static_cast<std::uint8_t>(((c & 0x03) << 6) | (seguinte & 0x3F)));
    } else {
      return std::unexpected(std::string("byte payload holds a character above 255"));
    }
  }
  return bytes;
}

std::string texto_json(const Json& valor) {
  // Invalid UTF-8 inside a string must not throw here: it is replaced.
  return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::expected<MensagemQuadro, std::string> separar_mensagem(std::string_view mensagem) {
  const auto fim_href = mensagem.find('\n');
  if (fim_href == std::string_view::npos || fim_href + 2 >= mensagem.size() ||
      mensagem[fim_href + 2] != '\n' ||
      (mensagem[fim_href + 1] != '0' && mensagem[fim_href + 1] != '1')) {
    return std::unexpected(std::string("IPC call is malformed"));
  }
  std::string_view resto = mensagem.substr(fim_href + 3);
  const auto espaco = resto.find(' ');
  if (espaco == std::string_view::npos)
    return std::unexpected(std::string("IPC call is malformed"));
  return MensagemQuadro{mensagem.substr(0, fim_href), mensagem[fim_href + 1] == '1',
                        resto.substr(espaco + 1)};
}

std::expected<ChamadaLida, std::string> ler_chamada(std::string_view texto) {
  if (texto.size() > TAMANHO_MAXIMO_CHAMADA) {
    return std::unexpected("IPC call is too large: " + std::to_string(texto.size()) +
                           " bytes, the limit is " + std::to_string(TAMANHO_MAXIMO_CHAMADA));
  }
  if (profundidade(texto) > PROFUNDIDADE_MAXIMA_CHAMADA) {
    return std::unexpected("IPC call nests deeper than " +
                           std::to_string(PROFUNDIDADE_MAXIMA_CHAMADA) + " levels");
  }
  Json json = Json::parse(texto, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return std::unexpected(std::string("IPC call is not a JSON object"));
  }
  auto cmd = json.find("cmd");
  if (cmd == json.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    return std::unexpected(std::string("IPC call has no command name"));
  }
  ChamadaLida chamada{cmd->get<std::string>(), Json::object()};
  if (auto bytes = json.find("bytes"); bytes != json.end()) {
    if (!bytes->is_string()) {
      return std::unexpected("command " + chamada.comando + " sent a malformed byte payload");
    }
    auto lidos = bytes_de_latin1(bytes->get_ref<const std::string&>());
    if (!lidos) return std::unexpected("command " + chamada.comando + ": " + lidos.error());
    chamada.carga = std::move(*lidos);
  } else if (auto args = json.find("args"); args != json.end()) {
    chamada.carga = std::move(*args);
  }
  return chamada;
}

std::expected<OrigemPagina, std::string> origem_do_quadro(std::string_view href) {
  auto url = url::Url::parse(href);
  if (!url) return std::unexpected("the calling page's URL is not valid: " + url.error().mensagem);
  if (url->scheme() == ESQUEMA_LOCAL && url->hostname() == HOST_LOCAL) return ConteudoLocal{};
  return std::move(*url);
}

std::string envelope_resolvido(std::string_view json_texto) {
  constexpr std::string_view inicio = "{\"ok\":true,\"valor\":";
  const std::string_view valor = json_texto.empty() ? std::string_view("null") : json_texto;
  // One allocation of the final size: an answer may carry a secret, and a buffer left behind by
  // growing would keep a copy of it.
  std::string envelope;
  envelope.reserve(inicio.size() + valor.size() + 1);
  envelope.append(inicio).append(valor).push_back('}');
  return envelope;
}

std::string envelope_rejeitado(const Json& valor) {
  return "{\"ok\":false,\"valor\":" + texto_json(valor) + "}";
}

}  // namespace vantri::plataforma::shell
