// The request reader: what it reads, and every error text the page can receive from it.
#include "cofre_bio/pedido.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <random>

#include "plataforma/shell/chamada_pagina.hpp"

namespace vantri::cofre_bio {
namespace {

namespace shell = plataforma::shell;

// Builds a page call with a null app control and a null responder around the given arguments, then
// hands it to ler_pedido. The command defaults to cofre_bio_avaliar, which is the name in every
// error prefix below.
std::expected<Pedido, std::string> ler(shell::CargaChamada argumentos,
                                       std::string_view comando = "cofre_bio_avaliar") {
  shell::ChamadaPagina chamada{
      std::string(comando),   std::move(argumentos),       "main",
      shell::ConteudoLocal{}, shell::ControleApp(nullptr), shell::Respondedor(nullptr)};
  return ler_pedido(chamada, comando);
}

// Wraps the parsed JSON under the "args" key, the shape the page sends, so each case supplies only
// the inner value.
std::expected<Pedido, std::string> ler_args(const char* args_json) {
  return ler(Json{{"args", Json::parse(args_json)}});
}

struct CasoErro {
  const char* args_json;
  std::string texto;  // after "invalid args `args` for command `cofre_bio_avaliar`: "
};

// Scalars are refused with their type and their value as the text. Objects and arrays with a wrong
// member are refused with that member's type against "a string".
TEST(LerPedido, TextosDeErro) {
  // Arrays are read by position, with at most four elements. A five-element array is refused for
  // its length only after the first four are checked, so ["a", 2, ...] reports the integer rather
  // than the length.
  const CasoErro casos[] = {
      {"null", "invalid type: null, expected struct Pedido"},
      {"true", "invalid type: boolean `true`, expected struct Pedido"},
      {"false", "invalid type: boolean `false`, expected struct Pedido"},
      {"7", "invalid type: integer `7`, expected struct Pedido"},
      {"-7", "invalid type: integer `-7`, expected struct Pedido"},
      {"18446744073709551615",
       "invalid type: integer `18446744073709551615`, expected struct Pedido"},
      {"-9223372036854775808",
       "invalid type: integer `-9223372036854775808`, expected struct Pedido"},
      // Past the integers: the shortest digits of the float, 2^64, padded to its place.
      {"18446744073709551616",
       "invalid type: floating point `18446744073709552000`, expected struct Pedido"},
      {"1.5", "invalid type: floating point `1.5`, expected struct Pedido"},
      {"1.0", "invalid type: floating point `1`, expected struct Pedido"},
      {"1e2", "invalid type: floating point `100`, expected struct Pedido"},
      {"0.1", "invalid type: floating point `0.1`, expected struct Pedido"},
      // The shortest digits that read back, never an exponent.
      {"1e-7", "invalid type: floating point `0.0000001`, expected struct Pedido"},
      {"1e21", "invalid type: floating point `1000000000000000000000`, expected struct Pedido"},
      {"1e23", "invalid type: floating point `100000000000000000000000`, expected struct Pedido"},
      {"-1.25e-3", "invalid type: floating point `-0.00125`, expected struct Pedido"},
      {"123.456e1", "invalid type: floating point `1234.56`, expected struct Pedido"},
      {"-0.0", "invalid type: floating point `-0`, expected struct Pedido"},
      {"2.5e-10", "invalid type: floating point `0.00000000025`, expected struct Pedido"},
      {"1.7976931348623157e308", "invalid type: floating point `17976931348623157" +
                                     std::string(292, '0') + "`, expected struct Pedido"},
      {R"("a\"b\\c\nd\te\u0001")",
       R"(invalid type: string "a\"b\\c\nd\te\u{1}", expected struct Pedido)"},
      {R"("não")", R"(invalid type: string "não", expected struct Pedido)"},
      // C1 controls are control characters too; the letters around them are not.
      {R"("a\u0085b\u0080\u009f\u00a0\u007f")",
       "invalid type: string \"a\\u{85}b\\u{80}\\u{9f}\u00a0\\u{7f}\", expected struct Pedido"},
      {R"({"credId": true, "titulo": 3})", "invalid type: boolean `true`, expected a string"},
      // Members are visited in key order: "cancelar" < "credId" < "subtitulo" < "titulo".
      {R"({"titulo": 1, "subtitulo": [], "credId": {}, "cancelar": false})",
       "invalid type: boolean `false`, expected a string"},
      {R"({"titulo": 1, "subtitulo": []})", "invalid type: sequence, expected a string"},
      {R"({"titulo": {}})", "invalid type: map, expected a string"},
      {R"(["a", "b", "c", "d", "e"])", "invalid length 5, expected fewer elements in array"},
      // The first four elements are read before the length is refused.
      {R"(["a", 2, "c", "d", "e"])", "invalid type: integer `2`, expected a string"},
      {R"([null, null, null, 2.5])", "invalid type: floating point `2.5`, expected a string"},
  };
  // ASSERT stops at the first case that unexpectedly parses, because calling error() on a held
  // value would be invalid.
  for (const auto& caso : casos) {
    auto pedido = ler_args(caso.args_json);
    ASSERT_FALSE(pedido.has_value()) << caso.args_json;
    // The whole text is compared, prefix included, so a change to the prefix wording fails every
    // row.
    EXPECT_EQ(pedido.error(),
              std::string("invalid args `args` for command `cofre_bio_avaliar`: ") + caso.texto)
        << caso.args_json;
  }
}

// Any finite float, across every exponent: plain decimal digits that read back as the same value.
TEST(LerPedido, NumeroDeVirgulaVoltaAoMesmoValor) {
  // The fixed seed makes the 20000 samples identical on every run, so any failure can be
  // reproduced.
  std::mt19937_64 gerador(12);
  for (int i = 0; i < 20000; ++i) {
    // Reading random 64-bit patterns as doubles spreads the samples over every sign and exponent,
    // subnormals included. NaN and the infinities are skipped on the next line.
    const double valor = std::bit_cast<double>(gerador());
    if (!std::isfinite(valor)) continue;
    const std::string texto = descrever_valor(Json(valor));
    ASSERT_TRUE(texto.starts_with("floating point `") && texto.ends_with("`")) << texto;
    // 16 is the length of "floating point `", and 17 adds the closing backtick, which leaves only
    // the number.
    const std::string numero = texto.substr(16, texto.size() - 17);
    // Only a sign, digits and a point are allowed, so any exponent letter fails here.
    ASSERT_EQ(numero.find_first_not_of("-0123456789."), std::string::npos) << numero;
    // Bit patterns are compared rather than values, so -0 and 0 are told apart and the round trip
    // must be exact.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(numero.c_str(), nullptr)),
              std::bit_cast<std::uint64_t>(valor))
        << numero;
  }
}

// A missing "args" key and an array payload both give the "missing required key args" text. A
// bytes payload gives its own text. Each text names the command that was passed in, not the
// default.
TEST(LerPedido, SemArgsOuCargaBinariaNomeiamOComando) {
  EXPECT_EQ(ler(Json::object(), "cofre_bio_apagar").error(),
            "invalid args `args` for command `cofre_bio_apagar`: command cofre_bio_apagar missing "
            "required key args");
  EXPECT_EQ(ler(Json::array({1}), "cofre_bio_apagar").error(),
            "invalid args `args` for command `cofre_bio_apagar`: command cofre_bio_apagar missing "
            "required key args");
  EXPECT_EQ(ler(std::vector<std::uint8_t>{1, 2}, "cofre_bio_registrar").error(),
            "invalid args `args` for command `cofre_bio_registrar`: command cofre_bio_registrar "
            "expected a value for key args but the IPC call used a bytes payload");
}

struct CasoLido {
  const char* args_json;
  Pedido esperado;
};

// Compares all four members, so each case can check a whole request at once.
bool operator==(const Pedido& a, const Pedido& b) {
  return a.titulo == b.titulo && a.subtitulo == b.subtitulo && a.cancelar == b.cancelar &&
         a.cred_id == b.cred_id;
}

// An empty object or empty array leaves every member empty. Arrays fill titulo, subtitulo,
// cancelar and credId in that order, with null meaning absent. Keys match case-sensitively and
// unknown keys are ignored. Spaces and slashes are kept, and an empty credId stays distinct from
// an absent one.
TEST(LerPedido, CamposLidosComoVieram) {
  const CasoLido casos[] = {
      {"{}", {}},
      {"[]", {}},
      {R"(["t"])", {"t", {}, {}, {}}},
      {R"(["t", null, "c", "id"])", {"t", {}, "c", "id"}},
      {R"({"credId": null})", {}},
      {R"({"credId": ""})", {{}, {}, {}, ""}},
      {R"({"credid": "x", "CredId": "y", "outro": [1, {"a": 2}], "mais": {}})", {}},
      {R"({"titulo": " t ", "subtitulo": "s", "cancelar": " ", "credId": "abc/def"})",
       {" t ", "s", " ", "abc/def"}},
  };
  for (const auto& caso : casos) {
    auto pedido = ler_args(caso.args_json);
    // Prints the error only when parsing failed, the one case where error() may be called.
    ASSERT_TRUE(pedido.has_value()) << caso.args_json << ": " << pedido.error();
    EXPECT_TRUE(*pedido == caso.esperado) << caso.args_json;
  }
}

}  // namespace
}  // namespace vantri::cofre_bio
