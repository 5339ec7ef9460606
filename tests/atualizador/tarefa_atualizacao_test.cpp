// The update task: the endpoint override file, and which check (if any) the task makes.
#include "app/tarefa_atualizacao.hpp"

#include <gtest/gtest.h>

#include "atualizador/apoio.hpp"
#include "plataforma/atualizador/atualizador.hpp"

namespace vantri::app {
namespace {

namespace fs = teste::fs;
namespace atu = plataforma::atualizador;
namespace shell = plataforma::shell;

TEST(SubstitutoEndpoint, Utf8AndWhiteSpace) {
  // Only the first text is well-formed. Each of the other byte sequences is malformed UTF-8 in its
  // own way and must be refused.
  const std::pair<const char*, bool> utf8[] = {
      {"https://a.example/€/𝄞", true},
      {"\xC0\xAF", false},
      {"\xE0\x80\xAF", false},
      {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},
      {"\xE2\x82", false},
      {"\xFF", false},
      {"\x80", false},
  };
  for (auto [texto, valido] : utf8) EXPECT_EQ(substituto::utf8_valido(texto), valido) << texto;

  // Only Unicode White_Space is trimmed, and only at both ends. The inner space in "x y" stays,
  // and zero-width characters stay.
  const std::pair<const char*, const char*> aparar[] = {
      {" \t\n\v\f\rx y\r\n", "x y"},
      {"\u0085\u00A0\u1680x\u2000\u200A\u2028\u2029\u202F\u205F\u3000", "x"},
      {"\u200Bx\uFEFF", "\u200Bx\uFEFF"},  // zero-width space and BOM are not white space
      {"\u180Ex", "\u180Ex"},              // no longer White_Space since Unicode 6.3
      {" \u3000 ", ""},
  };
  for (auto [texto, esperado] : aparar) EXPECT_EQ(substituto::aparar(texto), esperado) << texto;
}

TEST(SubstitutoEndpoint, ReadsOneUrlOrNothing) {
  teste::DiretorioTemporario dir;
  // A missing file gives an empty result rather than an error.
  EXPECT_FALSE(substituto::ler_endpoint_substituto(dir.caminho())) << "no file";
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::optional<std::string> href;
  };
  // After trimming, an inner line break is dropped, joining the lines, and the rest must parse as
  // a URL. Braces and inner spaces come back percent-encoded in href. A leading byte-order mark is
  // not stripped, so it makes the text unparsable. http passes here; only the task refuses it.
  const Caso casos[] = {
      {"plain", "https://a.example/x", "https://a.example/x"},
      {"spaces and blank lines", "\n\n  https://a.example/{{target}}  \r\n\n",
       "https://a.example/%7B%7Btarget%7D%7D"},
      {"white space inside stays", "\u3000https://a.example/a b\u2029", "https://a.example/a%20b"},
      {"http is still a URL here", "http://a.example/x", "http://a.example/x"},
      {"empty", "", std::nullopt},
      {"only white space", " \n\u3000", std::nullopt},
      {"free text", "atualizar por favor", std::nullopt},
      {"not UTF-8", "https://a.example/\xFF", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBFhttps://a.example/x", std::nullopt},
      {"two lines are joined", "https://a.example/x\nhttps://b.example/y",
       "https://a.example/xhttps://b.example/y"},
  };
  for (const auto& caso : casos) {
    // Each case rewrites the same file in the same directory.
    teste::escrever_arquivo(dir.caminho() / "atualizacao-endpoint.txt", caso.conteudo);
    auto url = substituto::ler_endpoint_substituto(dir.caminho());
    ASSERT_EQ(url.has_value(), caso.href.has_value()) << caso.nome;
    if (url) {
      EXPECT_EQ(url->href(), *caso.href) << caso.nome;
    }
  }
}

// A running application as the task sees it: configuration, data directory, plug-in, runtime.
class NucleoTeste : public shell::ControleApp::Nucleo {
 public:
  // An empty data path stands for a machine without a home directory, which
  // resolver_diretorio_dados reports as an error.
  NucleoTeste(shell::ConfiguracaoApp c, std::optional<fs::path> dados,
              std::unique_ptr<atu::PluginAtualizador> plugin)
      : configuracao_(std::move(c)), dados_(std::move(dados)), plugin_(std::move(plugin)) {}
  plataforma::runtime::Runtime& runtime() override { return runtime_; }
  const shell::ConfiguracaoApp& configuracao() const override { return configuracao_; }
  std::expected<fs::path, std::string> resolver_diretorio_dados() const override {
    if (!dados_) return std::unexpected("no home directory");
    return *dados_;
  }
  std::expected<void, std::string> criar_janela_web(shell::AtributosJanela) override {
    return std::unexpected("no windows here");
  }
  shell::Plugin* plugin(std::string_view nome) const override {
    // The plug-in is found only by the updater's name, and only when one was given.
    return plugin_ && nome == atu::PluginAtualizador::NOME ? plugin_.get() : nullptr;
  }
  // No shared state is offered: every type gets null.
  std::shared_ptr<void> estado(std::type_index) const override { return nullptr; }

 private:
  shell::ConfiguracaoApp configuracao_;
  std::optional<fs::path> dados_;
  std::unique_ptr<atu::PluginAtualizador> plugin_;
  // Members are destroyed in reverse order, so this wait finishes while the plug-in and
  // configuration still exist.
  plataforma::runtime::Runtime runtime_;  // last member: its end waits for the task's work
};

class TarefaAtualizacao : public ::testing::Test {
 protected:
  // The CA, key pair, https server and signed archive are made once per suite. Each test only
  // resets the data and bundle directories and the server routes.
  static void SetUpTestSuite() {
    dir_ = new teste::DiretorioTemporario;
    auto d = dir_->caminho();
    for (auto sub : {"ca", "chave", "www"}) fs::create_directories(d / sub);
    certificados_ = new teste::Certificados(teste::Certificados::gerar(d / "ca"));
    chaves_ = new teste::ChavesMinisign(teste::ChavesMinisign::gerar(d / "chave"));
    servidor_ = new teste::Servidor(d / "www", *certificados_);
    teste::fazer_tar(d / "www/novo.tar.gz", teste::entradas_pacote("new"));
    ASSERT_TRUE(chaves_->assinar(d / "www/novo.tar.gz", d / "novo.minisig"));
  }
  static void TearDownTestSuite() {
    delete servidor_;
    delete chaves_;
    delete certificados_;
    delete dir_;
  }
  void SetUp() override {
    dados_ = dir_->caminho() / "dados";
    pacote_ = dir_->caminho() / "instalado" / "vantri";
    fs::remove_all(dados_);
    fs::remove_all(pacote_.parent_path());
    fs::create_directories(dados_);
    teste::criar_pacote(pacote_, "old");
    // By default both check paths answer 204. A test then sees only which paths were requested,
    // and the override test expects the bundle to remain "old".
    servidor_->rotas({{"/desktop/atualizacao/linux/x86_64/0.3.0", {{"status", 204}}},
                      {"/outro/linux/0.3.0", {{"status", 204}}}});
  }

  // Runs the task once and waits for all the work it started.
  std::vector<std::string> rodar(bool com_dados = true, bool com_plugin = true) {
    shell::ConfiguracaoApp c;
    c.info_pacote.versao = *plataforma::semver::Version::parse("0.3.0");
    c.ajustes_plugins["updater"] = {
        {"endpoints",
         {servidor_->base() + "/desktop/atualizacao/{{target}}/{{arch}}/{{current_version}}"}},
        {"pubkey", chaves_->publica_base64()}};
    atu::OpcoesAtualizador opcoes;
    opcoes.ca_exclusiva = certificados_->ca;
    opcoes.pacote = pacote_;
    // Counting requests before the run lets the result hold only this run's paths, in order.
    auto antes = servidor_->pedidos().size();
    {
      // The scope ends before the requests are read. Destroying the núcleo's runtime waits for the
      // task's work, so every request has been made by then.
      auto nucleo = std::make_shared<NucleoTeste>(
          std::move(c), com_dados ? std::optional(dados_) : std::nullopt,
          com_plugin ? atu::criar_plugin_atualizador(opcoes) : nullptr);
      tarefa_atualizacao(shell::ControleApp(nucleo));
    }
    std::vector<std::string> caminhos;
    auto pedidos = servidor_->pedidos();
    for (auto i = antes; i < pedidos.size(); ++i) caminhos.push_back(pedidos[i].at("caminho"));
    return caminhos;
  }
  void substituto(std::string_view texto) {
    teste::escrever_arquivo(dados_ / "atualizacao-endpoint.txt", texto);
  }

  static inline teste::DiretorioTemporario* dir_ = nullptr;
  static inline teste::Certificados* certificados_ = nullptr;
  static inline teste::ChavesMinisign* chaves_ = nullptr;
  static inline teste::Servidor* servidor_ = nullptr;
  fs::path dados_, pacote_;
};

const std::vector<std::string> kConfigurado{"/desktop/atualizacao/linux/x86_64/0.3.0"};

TEST_F(TarefaAtualizacao, InstallsANewerReleaseFromTheConfiguredEndpoint) {
  auto sig = teste::ler_arquivo(dir_->caminho() / "novo.minisig");
  // The check answers 0.4.0, newer than the configured 0.3.0, with the archive URL and the Base64
  // signature. So exactly one check and one download are expected, followed by the install.
  servidor_->rotas({{kConfigurado[0],
                     {{"corpo", Json{{"version", "0.4.0"},
                                     {"url", servidor_->base() + "/novo.tar.gz"},
                                     {"signature", teste::base64(sig)}}
                                    .dump()}}},
                    {"/novo.tar.gz", {{"arquivo", "novo.tar.gz"}}}});
  EXPECT_EQ(rodar(), (std::vector<std::string>{kConfigurado[0], "/novo.tar.gz"}));
  EXPECT_EQ(teste::ler_arquivo(pacote_ / "bin/vantri"), "new");
}

TEST_F(TarefaAtualizacao, TheOverrideDecidesWhichCheckIsMade) {
  EXPECT_EQ(rodar(), kConfigurado) << "no override file";

  // The override's spaces and blank lines are trimmed, and it is used instead of the configured
  // endpoint.
  substituto("\n  " + servidor_->base() + "/outro/{{target}}/{{current_version}}  \n");
  EXPECT_EQ(rodar(), std::vector<std::string>{"/outro/linux/0.3.0"}) << "override with spaces";

  // An http override stops the task before any check instead of falling back to the configured
  // endpoint.
  substituto("http://127.0.0.1:1/outro/{{target}}");
  EXPECT_EQ(rodar(), std::vector<std::string>{}) << "http override: no check at all";

  // Text that is not a URL is ignored, and the configured endpoint is checked.
  substituto("not a url");
  EXPECT_EQ(rodar(), kConfigurado) << "override that is not a URL";

  substituto(servidor_->base() + "/outro/{{target}}/{{current_version}}");
  // Without a data directory, the override file cannot be found, so the configured endpoint is
  // used.
  EXPECT_EQ(rodar(/*com_dados=*/false), kConfigurado) << "no data directory";

  // Without the plug-in nothing is requested, and after all these runs the bundle still holds the
  // old program.
  EXPECT_EQ(rodar(true, /*com_plugin=*/false), std::vector<std::string>{}) << "no plug-in";
  EXPECT_EQ(teste::ler_arquivo(pacote_ / "bin/vantri"), "old");
}

}  // namespace
}  // namespace vantri::app
