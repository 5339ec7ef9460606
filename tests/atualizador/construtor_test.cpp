// The update builder: settings from the configuration, endpoint replacement and placeholder
// filling.
#include <gtest/gtest.h>

#include "atualizador/apoio.hpp"
#include "config/configuracao.hpp"
#include "plataforma/atualizador/atualizador.hpp"
#include "plataforma/atualizador/endpoint.hpp"

namespace vantri::plataforma::atualizador {
namespace {

// A valid key: the Base64 of a minisign public-key file (its key is not used here).
constexpr const char* kChave =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNjNERDhGN0YyMkY0RTJGNQpSV1QxNHZRaWY0L2"
    "RZeGdaUTVpMTNMdDdYSmRYTWszWXZZVXhUQUVxWWlIemNTLzc1cXFJRGRhVwo=";

// Builds a configuration at version 0.3.0 whose "updater" settings hold the given endpoint
// templates and the valid key. Tests change only the endpoints, or edit the returned copy.
shell::ConfiguracaoApp configuracao(
    Json endpoints = Json::array({"https://vantri.ai/desktop/atualizacao/{{target}}/{{arch}}/"
                                  "{{current_version}}"})) {
  shell::ConfiguracaoApp c;
  c.info_pacote.versao = *semver::Version::parse("0.3.0");
  c.ajustes_plugins["updater"] = Json{{"endpoints", endpoints}, {"pubkey", kChave}};
  return c;
}

// The parse result is dereferenced without a check, so callers must pass text that parses as a
// URL.
url::Url url_de(std::string_view texto) { return *url::Url::parse(texto); }

// With empty options, the template's three placeholders become linux, x86_64 and 0.3.0. Together
// with the two fixed segments, that gives the five path segments checked below.
TEST(Construtor, FilledEndpointHasTheFiveSegments) {
  auto atualizador = montar_atualizador(preparar_atualizador(configuracao(), {}));
  ASSERT_TRUE(atualizador) << atualizador.error().mensagem;
  ASSERT_EQ(atualizador->endpoints().size(), 1u);
  EXPECT_EQ(atualizador->endpoints()[0].hostname(), "vantri.ai");
  EXPECT_EQ(atualizador->endpoints()[0].pathname(), "/desktop/atualizacao/linux/x86_64/0.3.0");
}

TEST(Construtor, TheCompiledInSettingsBuildAnUpdater) {
  // value() throws if the embedded resources do not yield a configuration, so the test fails here
  // instead of crashing later.
  auto atualizador = montar_atualizador(preparar_atualizador(
      config::montar_configuracao_app(config::recursos_embutidos()).value(), {}));
  ASSERT_TRUE(atualizador) << atualizador.error().mensagem;
  ASSERT_EQ(atualizador->endpoints().size(), 1u);
  EXPECT_EQ(atualizador->endpoints()[0].scheme(), "https");
  EXPECT_EQ(atualizador->endpoints()[0].pathname(), "/desktop/atualizacao/linux/x86_64/0.3.0");
}

TEST(Construtor, FillsBracedAndPercentEncodedPlaceholders) {
  const ValoresEndpoint v{"linux", "x86_64", "0.3.0"};
  // The cases cover plain braces, percent-encoded braces in upper- and lower-case hex,
  // placeholders inside the query, and malformed or unknown names left as they are. With extra
  // surrounding braces, only the inner pair is filled: {{{{target}}}} becomes {{linux}}.
  const std::pair<const char*, const char*> casos[] = {
      {"https://h/{{target}}/{{arch}}/{{current_version}}", "https://h/linux/x86_64/0.3.0"},
      {"https://h/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D",
       "https://h/linux/x86_64/0.3.0"},
      {"https://h/%7b%7btarget%7d%7d", "https://h/linux"},
      {"https://h/u?v={{current_version}}&a={{arch}}", "https://h/u?v=0.3.0&a=x86_64"},
      {"https://h/{{target}%7D/{target}}/{{unknown}}",
       "https://h/{{target}%7D/{target}}/{{unknown}}"},
      {"https://h/{{{{target}}}}", "https://h/{{linux}}"},
  };
  for (auto [modelo, esperado] : casos)
    EXPECT_EQ(preencher_endpoint(modelo, v), esperado) << modelo;
}

TEST(Construtor, ReplacementAcceptsOnlyHttps) {
  // The replacement template is filled the same way as the configured one, so {{target}} becomes
  // linux in the href.
  auto trocado = trocar_endpoints(preparar_atualizador(configuracao(), {}),
                                  {url_de("https://outro.example/{{target}}")});
  ASSERT_TRUE(trocado);
  auto atualizador = montar_atualizador(std::move(*trocado));
  ASSERT_TRUE(atualizador);
  EXPECT_EQ(atualizador->endpoints()[0].href(), "https://outro.example/linux");

  // Every scheme but https is refused with the same message, even the secure websocket one. The
  // rule is "https only", not "any encrypted scheme".
  for (const char* recusado : {"http://vantri.ai/x", "ftp://vantri.ai/x", "wss://vantri.ai/x"}) {
    auto r = trocar_endpoints(preparar_atualizador(configuracao(), {}), {url_de(recusado)});
    ASSERT_FALSE(r) << recusado;
    EXPECT_EQ(r.error().mensagem,
              "The configured updater endpoint must use a secure protocol like `https`.");
  }
}

TEST(Construtor, RefusesBadSettings) {
  auto sem_ajustes = configuracao();
  sem_ajustes.ajustes_plugins.clear();
  auto sem_chave = configuracao();
  // This key text is not a minisign public key, so building must fail even though the endpoints
  // are sound.
  sem_chave.ajustes_plugins["updater"]["pubkey"] = "AAAA";
  const std::pair<const char*, shell::ConfiguracaoApp> casos[] = {
      {"no settings", sem_ajustes},
      {"bad key", sem_chave},
      {"http template", configuracao(Json::array({"http://vantri.ai/{{target}}"}))},
      {"no endpoint", configuracao(Json::array())},
      {"endpoint not a string", configuracao(Json::array({1}))},
  };
  // Only the combined result is checked: each case must end in an error, whichever stage refuses
  // it.
  for (const auto& [nome, c] : casos)
    EXPECT_FALSE(montar_atualizador(preparar_atualizador(c, {}))) << nome;
}

}  // namespace
}  // namespace vantri::plataforma::atualizador
