// The opener's URL command against its scope, and its reveal with the folder fallback.
#include "plataforma/opener/opener.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "opener/sistema_falso.hpp"
#include "plataforma/shell/chamada_pagina.hpp"

namespace vantri::plataforma::opener {
namespace {

// What the page got back.
struct Resposta final : shell::DestinoResposta {
  // Set when the command succeeds, holding the JSON text sent back; "null" means success with no
  // value.
  std::optional<std::string> resolvido;
  std::optional<Json> rejeitado;
  void resolver(std::string json_texto) override { resolvido = std::move(json_texto); }
  void rejeitar(Json valor) override { rejeitado = std::move(valor); }
};

// The scope that the program's capability attaches to the URL command.
shell::EscopoComando escopo_padrao() {
  // Allows any https, http, mailto or tel URL; nothing is denied until a test sets negados.
  return {
      {{{"url", "https://*"}}, {{"url", "http://*"}}, {{"url", "mailto:*"}}, {{"url", "tel:*"}}},
      {}};
}

class ComandoAbrirUrl : public testing::Test {
 protected:
  // Calls "open_url" as the gate would hand it over, and answers whether the plug-in took it.
  bool chamar(shell::CargaChamada argumentos, const shell::EscopoComando* escopo,
              std::string_view comando = "open_url") {
    // The first field is the full name the page invoked, while comando is the short name the
    // plug-in matches; the responder writes into resposta.
    shell::ChamadaPagina chamada{std::string(Opener::COMANDO_ABRIR_URL),
                                 std::move(argumentos),
                                 "main",
                                 shell::ConteudoLocal{},
                                 shell::ControleApp(nullptr),
                                 shell::Respondedor(resposta)};
    return opener.tratar_comando(chamada, comando, escopo);
  }

  // Shared with opener, so the test reads back what the opener asked the system to do.
  std::shared_ptr<teste::SistemaFalso> sistema = std::make_shared<teste::SistemaFalso>();
  Opener opener{sistema};
  // The responder is built from this pointer at each chamar, so replacing it gives the next call a
  // fresh record.
  std::shared_ptr<Resposta> resposta = std::make_shared<Resposta>();
};

struct CasoEscopo {
  std::string url;
  std::optional<std::string> aberta;  // what the system is asked to open; none: refused
};

// Names each parameterised case by its URL in the test output.
void PrintTo(const CasoEscopo& caso, std::ostream* saida) { *saida << caso.url; }

class EscopoAbrirUrl : public ComandoAbrirUrl, public testing::WithParamInterface<CasoEscopo> {};

TEST_P(EscopoAbrirUrl, AbreSoOQueOEscopoAdmite) {
  const auto& caso = GetParam();
  auto escopo = escopo_padrao();
  escopo.negados = {{{"url", "https://bloqueado.example/*"}}};
  // The call is taken in every case; the scope only decides between resolving and rejecting.
  ASSERT_TRUE(chamar(Json{{"url", caso.url}}, &escopo));
  if (caso.aberta) {
    EXPECT_EQ(resposta->resolvido, "null");
    EXPECT_EQ(sistema->uris_abertas, std::vector<std::string>{*caso.aberta});
    // No application was named, so the system is given none.
    EXPECT_EQ(sistema->aplicativos[0], std::nullopt);
  } else {
    ASSERT_TRUE(resposta->rejeitado);
    EXPECT_TRUE(resposta->rejeitado->is_string());
    EXPECT_TRUE(sistema->uris_abertas.empty());
  }
}

// Schemes outside the four are refused; bloqueado.example is https but matches the deny pattern;
// text that is not a URL and the empty string are refused too.
INSTANTIATE_TEST_SUITE_P(
    Urls, EscopoAbrirUrl,
    testing::Values(CasoEscopo{"https://outro.example/a?b#c", "https://outro.example/a?b#c"},
                    CasoEscopo{"http://outro.example/", "http://outro.example/"},
                    CasoEscopo{"mailto:alguem@example.com", "mailto:alguem@example.com"},
                    CasoEscopo{"tel:+5511999999999", "tel:+5511999999999"},
                    CasoEscopo{"file:///etc/passwd", std::nullopt},
                    CasoEscopo{"javascript:alert(1)", std::nullopt},
                    CasoEscopo{"smb://servidor/partilha", std::nullopt},
                    CasoEscopo{"https://bloqueado.example/x", std::nullopt},
                    CasoEscopo{"não é url", std::nullopt}, CasoEscopo{"", std::nullopt}));

// Without a scope nothing is allowed, not even a URL the default scope would admit.
TEST_F(ComandoAbrirUrl, SemEscopoNadaEAberto) {
  ASSERT_TRUE(chamar(Json{{"url", "https://outro.example/"}}, nullptr));
  EXPECT_TRUE(resposta->rejeitado);
  EXPECT_TRUE(sistema->uris_abertas.empty());
}

TEST_F(ComandoAbrirUrl, NegadoQuebradoRecusaTudo) {
  auto escopo = escopo_padrao();
  // A deny entry whose url is not a string makes the whole scope refuse, even a URL it could never
  // match.
  escopo.negados = {{{"url", 42}}};
  ASSERT_TRUE(chamar(Json{{"url", "https://outro.example/"}}, &escopo));
  EXPECT_TRUE(resposta->rejeitado);
  EXPECT_TRUE(sistema->uris_abertas.empty());
}

TEST_F(ComandoAbrirUrl, ArgumentosInvalidosSaoRecusados) {
  auto escopo = escopo_padrao();
  // An empty object, a numeric url, a null url, a JSON array and a raw byte payload: each is taken
  // and rejected with a string.
  for (shell::CargaChamada argumentos :
       {shell::CargaChamada(Json::object()), shell::CargaChamada(Json{{"url", 7}}),
        shell::CargaChamada(Json{{"url", nullptr}}), shell::CargaChamada(Json::array()),
        shell::CargaChamada(std::vector<std::uint8_t>{'h', 't'})}) {
    // A fresh record for each payload, so one rejection cannot pass for the next.
    resposta = std::make_shared<Resposta>();
    ASSERT_TRUE(chamar(std::move(argumentos), &escopo));
    ASSERT_TRUE(resposta->rejeitado);
    EXPECT_TRUE(resposta->rejeitado->is_string());
  }
  EXPECT_TRUE(sistema->uris_abertas.empty());
}

TEST_F(ComandoAbrirUrl, FalhaDoSistemaChegaAPagina) {
  auto escopo = escopo_padrao();
  // The system's error text must reach the page inside the rejection.
  sistema->resultado_abrir = std::unexpected(std::string("no default handler"));
  ASSERT_TRUE(chamar(Json{{"url", "https://outro.example/"}}, &escopo));
  ASSERT_TRUE(resposta->rejeitado);
  EXPECT_NE(resposta->rejeitado->get<std::string>().find("no default handler"), std::string::npos);
}

TEST_F(ComandoAbrirUrl, OutroComandoNaoETomado) {
  auto escopo = escopo_padrao();
  shell::ChamadaPagina chamada{"plugin:opener|reveal_item_in_dir",
                               Json{{"path", "/etc"}},
                               "main",
                               shell::ConteudoLocal{},
                               shell::ControleApp(nullptr),
                               shell::Respondedor(resposta)};
  // Only open_url is handled here; any other command name makes the call return false.
  EXPECT_FALSE(opener.tratar_comando(chamada, "reveal_item_in_dir", &escopo));
  EXPECT_FALSE(chamada.respondedor.respondido());  // the call is left to the shell to refuse
  EXPECT_TRUE(sistema->itens_mostrados.empty());
}

TEST(OpenerRevelar, GerenciadorRespondeOuPastaEAbertaNoLugar) {
  // Covers both a file manager that answers and one that does not.
  for (bool responde : {true, false}) {
    auto sistema = std::make_shared<teste::SistemaFalso>();
    sistema->gerenciador_responde = responde;
    Opener opener(sistema);
    // Success is reported in both cases, and the item is asked for first each time.
    EXPECT_TRUE(opener.revelar_no_finder("/home/u/Downloads/a.pdf"));
    EXPECT_EQ(sistema->itens_mostrados,
              std::vector<std::filesystem::path>{"/home/u/Downloads/a.pdf"});
    // Only when the manager does not answer is the parent folder opened: "/home/u/Downloads/a.pdf"
    // gives "/home/u/Downloads".
    EXPECT_EQ(sistema->pastas_abertas.size(), responde ? 0u : 1u);
    if (!responde) {
      EXPECT_EQ(sistema->pastas_abertas[0], "/home/u/Downloads");
    }
  }
}

TEST(OpenerRevelar, CaminhoRelativoERecusado) {
  auto sistema = std::make_shared<teste::SistemaFalso>();
  Opener opener(sistema);
  // A relative path is refused before anything reaches the system.
  EXPECT_FALSE(opener.revelar_no_finder("Downloads/a.pdf"));
  EXPECT_TRUE(sistema->itens_mostrados.empty());
}

TEST(OpenerAbrir, AplicativoNomeadoChegaAoSistema) {
  auto sistema = std::make_shared<teste::SistemaFalso>();
  Opener opener(sistema);
  EXPECT_TRUE(opener.abrir_url_externa("https://a.example/", "org.gnome.Epiphany"));
  // The named application is passed through unchanged, one entry per open.
  EXPECT_EQ(sistema->aplicativos, std::vector<std::optional<std::string>>{"org.gnome.Epiphany"});
}

}  // namespace
}  // namespace vantri::plataforma::opener
