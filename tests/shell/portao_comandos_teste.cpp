// The command gate over a table shaped like the program's: five commands, each reachable from the
// local content or four https patterns of the service's domain, only in the window "main".
#include <gtest/gtest.h>

#include "plataforma/shell/portao_comandos.hpp"

namespace vantri::plataforma::shell {
namespace {

using urlpattern::Glob;
using urlpattern::UrlPattern;

const char* const PADROES[] = {"https://vantri.ai", "https://vantri.ai/*", "https://*.vantri.ai",
                               "https://*.vantri.ai/*"};

std::vector<AcessoComando> acessos(std::optional<std::uint64_t> escopo) {
  std::vector<AcessoComando> lista;
  lista.push_back({ConteudoLocal{}, {*Glob::compile("main")}, {}, escopo});
  for (const char* p : PADROES) {
    lista.push_back(
        {PadraoRemoto{p, *UrlPattern::create(p)}, {*Glob::compile("main")}, {}, escopo});
  }
  return lista;
}

TabelaComandos tabela_do_programa() {
  TabelaComandos t;
  for (const char* c :
       {"cofre_bio_apagar", "cofre_bio_avaliar", "cofre_bio_disponivel", "cofre_bio_registrar"}) {
    t.comandos_admitidos[c] = acessos(std::nullopt);
  }
  t.comandos_admitidos["plugin:opener|open_url"] = acessos(1);
  t.escopos_comando[1] = EscopoComando{{Json{{"url", "https://*"}}, Json{{"url", "http://*"}},
                                        Json{{"url", "mailto:*"}}, Json{{"url", "tel:*"}}},
                                       {}};
  return t;
}

OrigemPagina pagina(const std::string& href) {
  if (href == "local") return ConteudoLocal{};
  return *url::Url::parse(href);
}

// The URL Pattern matcher is another module; the remote rows need the real one.
bool padroes_disponiveis() {
  auto p = UrlPattern::create("https://vantri.ai/*");
  auto u = url::Url::parse("https://vantri.ai/app");
  return p && u && p->test(*u);
}

struct Caso {
  const char* nome;
  const char* comando;
  const char* janela;
  const char* pagina;
  bool admitido;
};

const Caso CASOS[] = {
    {"pagina inicial", "cofre_bio_avaliar", "main", "https://vantri.ai/app?src=desktop", true},
    {"origem nua", "cofre_bio_avaliar", "main", "https://vantri.ai", true},
    {"subdominio", "cofre_bio_registrar", "main", "https://conta.vantri.ai/x", true},
    {"subdominio fundo", "cofre_bio_apagar", "main", "https://a.b.c.vantri.ai/p?q#h", true},
    {"http", "cofre_bio_avaliar", "main", "http://vantri.ai/app", false},
    {"provedor de idade", "cofre_bio_avaliar", "main", "https://verificaidade.com.br/", false},
    {"sufixo enganoso", "cofre_bio_avaliar", "main", "https://vantri.ai.exemplo.com/", false},
    {"dominio parecido", "cofre_bio_avaliar", "main", "https://falsovantri.ai/", false},
    {"outra janela remota", "cofre_bio_avaliar", "outra", "https://vantri.ai/app", false},
    {"local", "cofre_bio_disponivel", "main", "local", true},
    {"local do opener", "plugin:opener|open_url", "main", "local", true},
    {"outra janela local", "cofre_bio_disponivel", "main2", "local", false},
    {"fora da tabela", "plugin:updater|check", "main", "local", false},
    {"nucleo do shell", "plugin:window|close", "main", "https://vantri.ai/app", false},
    {"revelar do opener", "plugin:opener|reveal_item_in_dir", "main", "local", false},
};

TEST(PortaoComandos, TabelaDoPrograma) {
  const TabelaComandos tabela = tabela_do_programa();
  const bool remotos = padroes_disponiveis();
  for (const auto& c : CASOS) {
    OrigemPagina origem = pagina(c.pagina);
    if (!remotos && std::holds_alternative<url::Url>(origem) && c.admitido) continue;
    auto r = admitir_comando(tabela, c.comando, c.janela, origem);
    EXPECT_EQ(r.has_value(), c.admitido) << c.nome;
    if (!c.admitido && !r) {
      EXPECT_EQ(r.error(), std::string("Command ") + c.comando + " not allowed by ACL") << c.nome;
    }
  }
  if (!remotos) GTEST_SKIP() << "admitted remote rows need the URL Pattern matcher";
}

TEST(PortaoComandos, EscopoDaEntradaQueAdmitiu) {
  const TabelaComandos tabela = tabela_do_programa();
  auto opener = admitir_comando(tabela, "plugin:opener|open_url", "main", ConteudoLocal{});
  ASSERT_TRUE(opener.has_value());
  EXPECT_EQ(opener->numero_escopo, 1u);
  ASSERT_NE(opener->escopo, nullptr);
  EXPECT_EQ(opener->escopo->permitidos.size(), 4u);

  auto cofre = admitir_comando(tabela, "cofre_bio_avaliar", "main", ConteudoLocal{});
  ASSERT_TRUE(cofre.has_value());
  EXPECT_FALSE(cofre->numero_escopo.has_value());
  EXPECT_EQ(cofre->escopo, nullptr);

  // An entry naming a scope the table does not hold is refused, not passed on unrestricted.
  TabelaComandos sem_escopo = tabela_do_programa();
  sem_escopo.escopos_comando.clear();
  EXPECT_FALSE(admitir_comando(sem_escopo, "plugin:opener|open_url", "main", ConteudoLocal{}));
}

TEST(PortaoComandos, NegacaoQueCasaVenceAdmissao) {
  TabelaComandos tabela = tabela_do_programa();
  tabela.comandos_negados["cofre_bio_apagar"].push_back(
      {ConteudoLocal{}, {*Glob::compile("main")}, {}, std::nullopt});
  EXPECT_FALSE(admitir_comando(tabela, "cofre_bio_apagar", "main", ConteudoLocal{}));
  // A deny entry for another window leaves the command admitted here.
  tabela.comandos_negados["cofre_bio_avaliar"].push_back(
      {ConteudoLocal{}, {*Glob::compile("outra")}, {}, std::nullopt});
  EXPECT_TRUE(admitir_comando(tabela, "cofre_bio_avaliar", "main", ConteudoLocal{}));
}

}  // namespace
}  // namespace vantri::plataforma::shell
