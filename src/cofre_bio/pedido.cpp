// ler_pedido: `args` as an object (members in key order), an array of up to four texts, or an
// error text in the reader's own words.
#include "cofre_bio/pedido.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <system_error>

namespace vantri::cofre_bio {

namespace {

constexpr std::string_view kChaveArgs = "args";

// The shortest digits that read back as the same value, written in plain decimal notation
// (1e-07 as 0.0000001, 1e+21 as 1000000000000000000000).
std::string numero_decimal(double valor) {
  std::array<char, 32> buffer{};
  auto [fim, erro] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), valor,
                                   std::chars_format::scientific);
  if (erro != std::errc{}) return "?";
  const std::string_view cientifico(buffer.data(), static_cast<std::size_t>(fim - buffer.data()));
  const auto e = cientifico.find('e');
  if (e == std::string_view::npos) return std::string(cientifico);  // inf, nan
  int expoente = 0;
  std::from_chars(cientifico.data() + e + 1 + (cientifico[e + 1] == '+'), cientifico.end(),
                  expoente);
  std::string saida;
  std::string digitos;
  for (char c : cientifico.substr(0, e)) {
    if (c == '-') {
      saida += c;
    } else if (c != '.') {
      digitos += c;
    }
  }
  // The point goes after the first digit plus the exponent.
  const int ponto = 1 + expoente;
  const int n = static_cast<int>(digitos.size());
  if (ponto <= 0) {
    saida += "0.";
    saida.append(static_cast<std::size_t>(-ponto), '0');
    saida += digitos;
  } else if (ponto >= n) {
    saida += digitos;
    saida.append(static_cast<std::size_t>(ponto - n), '0');
  } else {
    saida += digitos.substr(0, static_cast<std::size_t>(ponto));
    saida += '.';
    saida += digitos.substr(static_cast<std::size_t>(ponto));
  }
  return saida;
}

// The code point of a C1 control character (U+0080 to U+009F) starting at `texto[i]`, whose UTF-8
// form is 0xC2 followed by 0x80 to 0x9F; none otherwise.
std::optional<unsigned> controle_c1(const std::string& texto, std::size_t i) {
  if (i + 1 >= texto.size() || static_cast<unsigned char>(texto[i]) != 0xC2) return std::nullopt;
  const auto segundo = static_cast<unsigned char>(texto[i + 1]);
  if (segundo < 0x80 || segundo > 0x9F) return std::nullopt;
  return segundo;
}

void escapar_codigo(std::string& saida, unsigned codigo) {
  std::array<char, 12> hex{};
  std::snprintf(hex.data(), hex.size(), "\\u{%x}", codigo);
  saida += hex.data();
}

// Double quotes, backslashes and control characters (C0, DEL and C1) escaped with a backslash.
std::string entre_aspas(const std::string& texto) {
  std::string saida = "\"";
  saida.reserve(texto.size() + 2);
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        saida += "\\\"";
        break;
      case '\\':
        saida += "\\\\";
        break;
      case '\n':
        saida += "\\n";
        break;
      case '\r':
        saida += "\\r";
        break;
      case '\t':
        saida += "\\t";
        break;
      case '\0':
        saida += "\\0";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          escapar_codigo(saida, byte);
        } else if (auto c1 = controle_c1(texto, i)) {
          escapar_codigo(saida, *c1);
          ++i;
        } else {
          saida += c;
        }
    }
  }
  saida += '"';
  return saida;
}

// A field's value: null leaves it absent, a string sets it, anything else fails.
std::expected<void, std::string> ler_campo(const Json& valor, std::optional<std::string>& campo) {
  if (valor.is_null()) return {};
  if (!valor.is_string()) {
    return std::unexpected("invalid type: " + descrever_valor(valor) + ", expected a string");
  }
  campo = valor.get<std::string>();
  return {};
}

std::optional<std::string>* campo_da_chave(Pedido& pedido, const std::string& chave) {
  if (chave == "titulo") return &pedido.titulo;
  if (chave == "subtitulo") return &pedido.subtitulo;
  if (chave == "cancelar") return &pedido.cancelar;
  if (chave == "credId") return &pedido.cred_id;
  return nullptr;
}

}  // namespace

std::string descrever_valor(const Json& valor) {
  switch (valor.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return valor.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(valor.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(valor.get<std::int64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + numero_decimal(valor.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + entre_aspas(valor.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
    case Json::value_t::discarded:
      break;
  }
  return "unit value";
}

std::expected<Pedido, std::string> ler_valor_pedido(const Json& valor) {
  Pedido pedido;
  if (valor.is_object()) {
    // Members come in ascending byte order of their keys, so the first bad one is the one the
    // page is told about.
    for (const auto& [chave, membro] : valor.items()) {
      auto* campo = campo_da_chave(pedido, chave);
      if (campo == nullptr) continue;
      if (auto lido = ler_campo(membro, *campo); !lido) return std::unexpected(lido.error());
    }
    return pedido;
  }
  if (valor.is_array()) {
    std::array<std::optional<std::string>*, 4> campos = {&pedido.titulo, &pedido.subtitulo,
                                                         &pedido.cancelar, &pedido.cred_id};
    for (std::size_t i = 0; i < campos.size() && i < valor.size(); ++i) {
      if (auto lido = ler_campo(valor[i], *campos[i]); !lido) return std::unexpected(lido.error());
    }
    if (valor.size() > campos.size()) {
      return std::unexpected("invalid length " + std::to_string(valor.size()) +
                             ", expected fewer elements in array");
    }
    return pedido;
  }
  return std::unexpected("invalid type: " + descrever_valor(valor) + ", expected " +
                         std::string(descrever_pedido()));
}

std::expected<Pedido, std::string> ler_pedido(const plataforma::shell::ChamadaPagina& chamada,
                                              std::string_view comando) {
  auto prefixo = [&] {
    return "invalid args `" + std::string(kChaveArgs) + "` for command `" + std::string(comando) +
           "`: ";
  };
  auto valor = plataforma::shell::ler_argumento(chamada, comando, kChaveArgs);
  if (!valor) return std::unexpected(prefixo() + valor.error());
  auto pedido = ler_valor_pedido(*valor);
  if (!pedido) return std::unexpected(prefixo() + pedido.error());
  return pedido;
}

}  // namespace vantri::cofre_bio
