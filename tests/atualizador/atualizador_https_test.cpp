// The plug-in end to end against a local https server: checks, downloads, signature refusals,
// network limits and installation over a test bundle, with releases signed by the real minisign.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "atualizador/cenario.hpp"

namespace vantri::plataforma::atualizador {
namespace {

namespace fs = teste::fs;
using teste::kCaminhoRegistro;

// The temporary directory, release scenario, server and second key are built once for the whole
// suite and shared through static pointers; each test gets only a fresh bundle.
class AtualizadorHttps : public ::testing::Test {
 protected:
  // The order matters: the scenario must have written www/novo.tar.gz before the second key can
  // sign it into outra.minisig.
  static void SetUpTestSuite() {
    dir_ = new teste::DiretorioTemporario;
    auto d = dir_->caminho();
    cenario_ = new teste::CenarioLancamento(d);
    certificados_ = &cenario_->certificados;
    servidor_ = &cenario_->servidor;
    fs::create_directories(d / "outra");
    outras_ = new teste::ChavesMinisign(teste::ChavesMinisign::gerar(d / "outra"));
    ASSERT_TRUE(outras_->assinar(d / "www/novo.tar.gz", d / "outra.minisig"));
  }
  // Deleted in reverse order of creation, so the server process ends before the directory holding
  // its files is removed.
  static void TearDownTestSuite() {
    delete outras_;
    delete cenario_;
    delete dir_;
  }

  // Each test starts from a reinstalled "old" bundle and keeps its snapshot for later comparisons.
  void SetUp() override {
    pacote_ = dir_->caminho() / "instalado" / "vantri";
    fs::remove_all(pacote_.parent_path());
    teste::criar_pacote(pacote_, "old");
    original_ = teste::retrato(pacote_);
  }

  static std::string www() { return (dir_->caminho() / "www").string(); }
  static std::string assinatura(const char* nome = "novo.minisig") {
    return teste::ler_arquivo(dir_->caminho() / nome);
  }
  // A release record for linux-x86_64 whose URL points at this server and whose signature is
  // Base64 of the raw signature file.
  static Json registro(const std::string& versao, const std::string& sig,
                       const std::string& arquivo = "/novo.tar.gz") {
    return {{"version", versao},
            {"notes", "notas"},
            {"platforms",
             {{"linux-x86_64",
               {{"url", servidor_->base() + arquivo}, {"signature", teste::base64(sig)}}}}}};
  }
  static void servir(const Json& rotas) { servidor_->rotas(rotas); }
  static Json rota_registro(const Json& registro) {
    return {{kCaminhoRegistro, {{"corpo", registro.dump()}}}};
  }

  // The updater trusts only the test CA, installs into this test's bundle and gives up on slow
  // transfers after one second.
  OpcoesAtualizador opcoes() const {
    OpcoesAtualizador o;
    o.ca_exclusiva = certificados_->ca;
    o.pacote = pacote_;
    o.limites_rede.tempo_lento = std::chrono::seconds(1);
    return o;
  }
  std::expected<Atualizador, ErroAtualizador> atualizador(OpcoesAtualizador o,
                                                          const std::string& base) const {
    return montar_atualizador(preparar_atualizador(cenario_->configuracao(base), std::move(o)));
  }
  std::expected<Atualizador, ErroAtualizador> atualizador(OpcoesAtualizador o) const {
    return atualizador(std::move(o), servidor_->base());
  }
  // Check, then download and install what was offered.
  std::expected<bool, ErroAtualizador> atualizar(OpcoesAtualizador o,
                                                 const std::string& base) const {
    return teste::atualizar(cenario_->configuracao(base), std::move(o));
  }
  std::expected<bool, ErroAtualizador> atualizar(OpcoesAtualizador o) const {
    return atualizar(std::move(o), servidor_->base());
  }

  static inline teste::DiretorioTemporario* dir_ = nullptr;
  static inline teste::CenarioLancamento* cenario_ = nullptr;
  static inline teste::Certificados* certificados_ = nullptr;
  static inline teste::ChavesMinisign* outras_ = nullptr;
  static inline teste::Servidor* servidor_ = nullptr;
  fs::path pacote_;
  std::map<std::string, std::string> original_;
};

// The parent snapshot holds the bundle's entries plus the vantri directory itself, hence the +1
// when nothing else remains beside it.
TEST_F(AtualizadorHttps, InstallsANewerSignedRelease) {
  servir({{kCaminhoRegistro, {{"corpo", registro("0.10.0", assinatura()).dump()}}},
          {"/novo.tar.gz", {{"arquivo", "novo.tar.gz"}}}});
  auto r = atualizar(opcoes());
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_TRUE(*r);
  EXPECT_EQ(teste::ler_arquivo(pacote_ / "bin/vantri"), "new");
  EXPECT_EQ(teste::retrato(pacote_.parent_path()).size(), teste::retrato(pacote_).size() + 1)
      << "nothing but the bundle is left beside it";
  auto pedidos = servidor_->pedidos();
  ASSERT_GE(pedidos.size(), 2u);
  // The last two requests must be the record fetched as JSON, then the archive fetched as
  // octet-stream.
  auto fim = pedidos.end();
  EXPECT_EQ((fim - 2)->at("caminho"), kCaminhoRegistro);
  EXPECT_EQ((fim - 2)->at("accept"), "application/json");
  EXPECT_EQ((fim - 1)->at("caminho"), "/novo.tar.gz");
  EXPECT_EQ((fim - 1)->at("accept"), "application/octet-stream");
}

// The cases treat 0.3.0 as the current version: "0.10.0" is lower than "0.3.0" as text but higher
// by number, and it is offered.
TEST_F(AtualizadorHttps, OffersOnlyNewerVersions) {
  struct Caso {
    const char* nome;
    Json rota;
    std::optional<bool> oferecido;  // nothing: the check fails
  };
  const auto sig = assinatura();
  const Caso casos[] = {
      {"no content", {{"status", 204}}, false},
      {"same version", {{"corpo", registro("0.3.0", sig).dump()}}, false},
      {"older version", {{"corpo", registro("0.2.9", sig).dump()}}, false},
      {"newer by number, not by text", {{"corpo", registro("0.10.0", sig).dump()}}, true},
      {"https redirect", {{"redirecionar", servidor_->base() + "/outro"}}, true},
      {"http redirect", {{"redirecionar", "http://127.0.0.1:1/outro"}}, std::nullopt},
      {"server error", {{"status", 500}, {"corpo", "{}"}}, std::nullopt},
      {"not JSON", {{"corpo", "<html>"}}, std::nullopt},
  };
  for (const auto& caso : casos) {
    // Redirect cases land on /outro, which offers 1.0.0; an https redirect is followed, an http
    // one fails the check.
    servir({{kCaminhoRegistro, caso.rota}, {"/outro", {{"corpo", registro("1.0.0", sig).dump()}}}});
    auto a = atualizador(opcoes());
    ASSERT_TRUE(a);
    // The outer result says whether the check worked; the inner value says whether an update was
    // offered.
    auto r = verificar_atualizacao(*a);
    ASSERT_EQ(r.has_value(), caso.oferecido.has_value()) << caso.nome;
    if (r) {
      EXPECT_EQ(r->has_value(), *caso.oferecido) << caso.nome;
    }
  }
}

TEST_F(AtualizadorHttps, RefusedReleasesLeaveTheBundleWhole) {
  auto d = dir_->caminho();
  auto adulterado = teste::ler_arquivo(d / "www/novo.tar.gz");
  // Flipping one bit in the middle byte leaves the archive the same size but breaks its signature.
  adulterado[adulterado.size() / 2] ^= 1;
  teste::escrever_arquivo(d / "www/adulterado.tar.gz", adulterado);
  auto sig = assinatura();
  auto comentario = sig;
  // The prefix "\ntrusted comment: " is 18 characters; the 7 characters after it are the signed
  // comment "release", replaced by "0.99.0 " of equal length.
  comentario.replace(comentario.find("\ntrusted comment: ") + 18, 7, "0.99.0 ");
  // Dropping the last 20 bytes leaves a signature file too short to be valid.
  auto truncada = sig.substr(0, sig.size() - 20);

  struct Caso {
    const char* nome;
    std::string assinatura;
    Json rota_arquivo;
    std::function<void(OpcoesAtualizador&)> ajustar = [](OpcoesAtualizador&) {};
  };
  const Caso casos[] = {
      {"tampered file", sig, {{"arquivo", "adulterado.tar.gz"}}},
      {"tampered trusted comment", comentario, {{"arquivo", "novo.tar.gz"}}},
      {"signed by another key", assinatura("outra.minisig"), {{"arquivo", "novo.tar.gz"}}},
      {"truncated signature", truncada, {{"arquivo", "novo.tar.gz"}}},
      {"file not found", sig, {{"status", 404}}},
      {"oversized chunked body",
       sig,
       {{"arquivo", "novo.tar.gz"}, {"pedacos", true}},
       [](OpcoesAtualizador& o) { o.limites_rede.maximo_lancamento = 64; }},
      {"stalled download",
       sig,
       {{"arquivo", "novo.tar.gz"}, {"travar_apos", 40}},
       [](OpcoesAtualizador& o) { o.limites_rede.velocidade_minima = 1000; }},
  };
  for (const auto& caso : casos) {
    servir({{kCaminhoRegistro, {{"corpo", registro("1.0.0", caso.assinatura).dump()}}},
            {"/novo.tar.gz", caso.rota_arquivo}});
    auto o = opcoes();
    caso.ajustar(o);
    EXPECT_FALSE(atualizar(o)) << caso.nome;
    EXPECT_EQ(teste::retrato(pacote_.parent_path()), teste::retrato(d / "instalado")) << caso.nome;
    EXPECT_EQ(teste::retrato(pacote_), original_) << caso.nome;
    // The bundle's parent still holds only the bundle directory, with no leftovers from the
    // refused install.
    EXPECT_EQ(teste::retrato(pacote_.parent_path()).size(), original_.size() + 1) << caso.nome;
  }
}

TEST_F(AtualizadorHttps, TheSystemStoreDoesNotTrustTheTestServer) {
  // Reached by a name this process has not used yet: GIO's TLS keeps resumable sessions per host
  // and port, and resuming one opened under the test CA would not check the chain again.
  servir({{kCaminhoRegistro, {{"corpo", registro("1.0.0", assinatura()).dump()}}},
          {"/novo.tar.gz", {{"arquivo", "novo.tar.gz"}}}});
  auto o = opcoes();
  // Without the exclusive CA, only the system store is used, and it has no reason to trust the
  // test CA.
  o.ca_exclusiva.reset();
  auto antes = servidor_->pedidos().size();
  // Keeps the server's port, taken after the last ':', and reaches it as localhost instead of
  // 127.0.0.1.
  auto base = "https://localhost:" + servidor_->base().substr(servidor_->base().rfind(':') + 1);
  EXPECT_FALSE(atualizar(o, base));
  EXPECT_EQ(servidor_->pedidos().size(), antes) << "no request passes an untrusted handshake";
  EXPECT_EQ(teste::retrato(pacote_), original_);
}

TEST_F(AtualizadorHttps, AServerThatNeverAnswersIsDroppedWithinTheLimits) {
  // Connections are accepted by the kernel's backlog and then nothing is said: no TLS handshake,
  // no answer. The connect limit must end the check.
  int ouvinte = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(ouvinte, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof endereco;
  ASSERT_EQ(::bind(ouvinte, reinterpret_cast<sockaddr*>(&endereco), tamanho), 0);
  ASSERT_EQ(::listen(ouvinte, 8), 0);
  ASSERT_EQ(::getsockname(ouvinte, reinterpret_cast<sockaddr*>(&endereco), &tamanho), 0);
  auto o = opcoes();
  // Only the one-second connect limit can end this check.
  o.limites_rede.tempo_conexao = std::chrono::seconds(1);
  auto a = atualizador(o, "https://127.0.0.1:" + std::to_string(ntohs(endereco.sin_port)));
  ASSERT_TRUE(a);
  auto r = verificar_atualizacao(*a);
  ::close(ouvinte);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem, "the connection timed out");
}

TEST_F(AtualizadorHttps, ADirectoryThatIsNotABundleIsNeverReplaced) {
  servir({{kCaminhoRegistro, {{"corpo", registro("1.0.0", assinatura()).dump()}}},
          {"/novo.tar.gz", {{"arquivo", "novo.tar.gz"}}}});
  // Without the share/vantri/bundle marker the directory is not taken for a bundle, and the update
  // fails without touching it.
  fs::remove(pacote_ / "share/vantri/bundle");
  auto antes = teste::retrato(pacote_);
  EXPECT_FALSE(atualizar(opcoes()));
  EXPECT_EQ(teste::retrato(pacote_), antes);
}

TEST_F(AtualizadorHttps, HttpEndpointsAreRefused) {
  auto a = atualizador(opcoes());
  ASSERT_TRUE(a);
  // Swapping in an http endpoint fails with ERRO_ENDPOINT_INSEGURO, even from an empty app
  // configuration.
  auto http = trocar_endpoints(preparar_atualizador(shell::ConfiguracaoApp{}, opcoes()),
                               {*url::Url::parse("http://127.0.0.1:1/x")});
  ASSERT_FALSE(http);
  EXPECT_EQ(http.error().mensagem, ERRO_ENDPOINT_INSEGURO);
}

}  // namespace
}  // namespace vantri::plataforma::atualizador
