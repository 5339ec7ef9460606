// A configuration the build and the code disagree on: the record reports which value it could not
// read, and the start-up thread turns that into the program's start-up failure (its message, the
// line about the generated configuration, no record) instead of ending the process.
#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/configuracao.hpp"
#include "config/thread_configuracao.hpp"

namespace {

using namespace vantri;
using config::TabelasConfiguracao;
using plataforma::shell::ConfiguracaoApp;
using plataforma::shell::Recursos;

// Each bad array keeps a valid entry before the broken one, so the error must name the offending
// value rather than the first one read.
constexpr std::string_view kJanelaRuim[] = {"main", "ma[in"};
constexpr std::string_view kUrlRuim[] = {"https://vantri.ai", "https://[::1"};
constexpr config::DescritorPlugin kPluginRuim[] = {{"updater", R"({"endpoints": [)"}};
constexpr config::DescritorEscopo kEscopoRuim[] = {{1, R"([{"url": "https://*"})", "[]"}};
// The scope JSON here parses but is an object, which exercises the separate "not a JSON array"
// error.
constexpr config::DescritorEscopo kEscopoObjeto[] = {{1, "[]", R"({"url": "tel:*"})"}};
constexpr config::DescritorPermissao kPermissaoRuim[] = {{"allow-x", {}, {}, "[{]", ""}};
constexpr config::DescritorManifesto kManifestoRuim[] = {
    {"__app-acl__", false, {}, kPermissaoRuim}};

struct Caso {
  const char* nome;
  // Breaks one field of a fresh copy of the generated tables.
  std::function<void(TabelasConfiguracao&)> estragar;
  const char* mensagem;  // the start of the error text
};

TEST(FalhaConfiguracao, TabelaIlegivelDaUmErroQueDizQualValor) {
  const Caso casos[] = {
      {"versão", [](TabelasConfiguracao& t) { t.versao = "0.3"; }, "bad version \"0.3\": "},
      {"janela", [](TabelasConfiguracao& t) { t.janelas = kJanelaRuim; },
       "bad window pattern \"ma[in\": "},
      {"url", [](TabelasConfiguracao& t) { t.urls_remotas = kUrlRuim; },
       "bad URL pattern \"https://[::1\""},
      {"ajustes do plug-in", [](TabelasConfiguracao& t) { t.plugins = kPluginRuim; },
       "bad JSON \"{\"endpoints\": [\""},
      {"escopo do comando", [](TabelasConfiguracao& t) { t.escopos = kEscopoRuim; },
       "bad JSON \"[{\"url\": \"https://*\"}\""},
      {"escopo que não é lista", [](TabelasConfiguracao& t) { t.escopos = kEscopoObjeto; },
       "not a JSON array \"{\"url\": \"tel:*\"}\""},
      {"escopo de permissão", [](TabelasConfiguracao& t) { t.manifestos = kManifestoRuim; },
       "bad JSON \"[{]\""},
  };
  // Every case starts from freshly generated tables, so exactly one value is broken per build.
  for (const auto& caso : casos) {
    TabelasConfiguracao tabelas = config::tabelas_geradas();
    caso.estragar(tabelas);
    auto registro = config::montar_configuracao(tabelas, config::recursos_embutidos());
    ASSERT_FALSE(registro.has_value()) << caso.nome;
    // Only the start is compared, because the parser's detail after the quoted value may vary.
    EXPECT_TRUE(registro.error().starts_with(caso.mensagem))
        << caso.nome << ": " << registro.error();
  }
  // The unbroken tables must build, so each failure above comes from its own damage.
  EXPECT_TRUE(config::montar_configuracao(config::tabelas_geradas(), config::recursos_embutidos()));
}

// What the start-up thread writes to standard error, and its result.
std::pair<std::string, std::optional<ConfiguracaoApp>> na_thread(
    const config::MontadorConfiguracao& montar) {
  // Captures file descriptor 2, where the start-up thread prints its report, until
  // GetCapturedStderr returns it.
  testing::internal::CaptureStderr();
  auto registro = config::montar_em_thread(config::recursos_embutidos(), montar);
  return {testing::internal::GetCapturedStderr(), std::move(registro)};
}

// The final line the thread prints after any start-up failure.
constexpr const char* kLinhaFinal = "a configuração gerada falhou durante a criação\n";

TEST(FalhaConfiguracao, ErroOuExcecaoNaThreadViramAFalhaDePartida) {
  auto [saida, registro] = na_thread([](Recursos recursos) {
    TabelasConfiguracao tabelas = config::tabelas_geradas();
    tabelas.versao = "zero";
    return config::montar_configuracao(tabelas, std::move(recursos));
  });
  EXPECT_FALSE(registro.has_value());
  EXPECT_TRUE(saida.starts_with("a configuração não pôde ser montada: bad version \"zero\": "))
      << saida;
  EXPECT_TRUE(saida.ends_with(kLinhaFinal)) << saida;
  // Exactly two lines: the failure message, then kLinhaFinal.
  EXPECT_EQ(std::count(saida.begin(), saida.end(), '\n'), 2) << saida;

  // A thrown exception is reported the same way, with its what() text in place of the build error,
  // and it yields no record.
  auto [saida_excecao, sem_registro] =
      na_thread([](Recursos) -> std::expected<ConfiguracaoApp, std::string> {
        throw std::runtime_error("sem memória");
      });
  EXPECT_FALSE(sem_registro.has_value());
  EXPECT_EQ(saida_excecao,
            std::string("a configuração não pôde ser montada: sem memória\n") + kLinhaFinal);
}

TEST(FalhaConfiguracao, RegistroMontadoNumaThreadDeOitoMegabytes) {
  std::size_t pilha = 0;
  std::array<char, 16> nome{};
  auto [saida, registro] = na_thread([&](Recursos recursos) {
    pthread_attr_t atributos;
    // pthread_getattr_np on the running thread reports the stack it actually got; 8 MiB is 8 *
    // 1024 * 1024 = 8388608 bytes.
    if (pthread_getattr_np(pthread_self(), &atributos) == 0) {
      pthread_attr_getstacksize(&atributos, &pilha);
      pthread_attr_destroy(&atributos);
    }
    // Linux limits thread names to 16 bytes including the terminator; the expected name is 13
    // characters, so it fits uncut.
    pthread_getname_np(pthread_self(), nome.data(), nome.size());
    return config::montar_configuracao_app(std::move(recursos));
  });
  ASSERT_TRUE(registro.has_value()) << saida;
  EXPECT_EQ(saida, "");
  EXPECT_EQ(registro->identificador, "ai.vantri.desktop");
  EXPECT_GE(pilha, 8u * 1024 * 1024);
  EXPECT_STREQ(nome.data(), "vantri-config");
}

}  // namespace
