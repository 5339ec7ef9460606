// The update through the desktop's proxy settings, as GIO's default proxy resolver reads them on a
// GNOME desktop: with a manual https proxy named there, the check and the download go through that
// proxy's CONNECT tunnels; with the proxy gone, the update fails as a value, never going around
// the proxy, and installs nothing. The settings are set once for this process, before it first
// uses GIO.
#include <gtest/gtest.h>

#include "atualizador/cenario.hpp"

namespace vantri::plataforma::atualizador {
namespace {

namespace fs = teste::fs;
using teste::kCaminhoRegistro;

class AtualizadorProxy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new teste::DiretorioTemporario;
    cenario_ = new teste::CenarioLancamento(dir_->caminho());
    // The proxy's port is fixed by the settings: take a free one, then let each test decide
    // whether a proxy listens there.
    porta_proxy_ = teste::ProxyConnect(dir_->caminho() / "proxy").porta();
    teste::configurar_proxy_desktop(dir_->caminho() / "config", porta_proxy_);
  }
  static void TearDownTestSuite() {
    delete cenario_;
    delete dir_;
  }

  void SetUp() override {
    pacote_ = dir_->caminho() / "instalado" / "vantri";
    fs::remove_all(pacote_.parent_path());
    teste::criar_pacote(pacote_, "old");
    auto& servidor = cenario_->servidor;
    servidor.rotas({{kCaminhoRegistro,
                     {{"corpo", Json{{"version", "0.4.0"},
                                     {"url", servidor.base() + "/novo.tar.gz"},
                                     {"signature", teste::base64(cenario_->assinatura())}}
                                    .dump()}}},
                    {"/novo.tar.gz", {{"arquivo", "novo.tar.gz"}}}});
  }

  std::expected<bool, ErroAtualizador> atualizar() const {
    OpcoesAtualizador o;
    o.ca_exclusiva = cenario_->certificados.ca;
    o.pacote = pacote_;
    o.limites_rede.tempo_conexao = std::chrono::seconds(5);
    o.limites_rede.tempo_lento = std::chrono::seconds(5);
    return teste::atualizar(cenario_->configuracao(cenario_->servidor.base()), std::move(o));
  }

  static inline teste::DiretorioTemporario* dir_ = nullptr;
  static inline teste::CenarioLancamento* cenario_ = nullptr;
  static inline int porta_proxy_ = 0;
  fs::path pacote_;
};

TEST_F(AtualizadorProxy, CheckAndDownloadGoThroughTheDesktopsProxy) {
  teste::ProxyConnect proxy(dir_->caminho() / "proxy", porta_proxy_);
  auto antes = cenario_->servidor.pedidos().size();
  auto r = atualizar();
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_TRUE(*r);
  EXPECT_EQ(teste::ler_arquivo(pacote_ / "bin/vantri"), "new");
  auto destino = cenario_->servidor.base().substr(std::string("https://").size());
  auto tuneis = proxy.tuneis();
  ASSERT_FALSE(tuneis.empty()) << "the check went around the proxy";
  for (const auto& t : tuneis) EXPECT_EQ(t, destino);
  auto pedidos = cenario_->servidor.pedidos();
  ASSERT_EQ(pedidos.size() - antes, 2u);
  EXPECT_EQ(pedidos[antes].at("caminho"), kCaminhoRegistro);
  EXPECT_EQ(pedidos[antes].at("accept"), "application/json");
  EXPECT_EQ(pedidos[antes + 1].at("accept"), "application/octet-stream");
}

TEST_F(AtualizadorProxy, WithTheProxyDownTheUpdateFailsAndInstallsNothing) {
  auto antes = cenario_->servidor.pedidos().size();
  auto original = teste::retrato(pacote_.parent_path());
  auto r = atualizar();
  EXPECT_FALSE(r);
  EXPECT_EQ(cenario_->servidor.pedidos().size(), antes) << "the check went around the proxy";
  EXPECT_EQ(teste::retrato(pacote_.parent_path()), original);
}

}  // namespace
}  // namespace vantri::plataforma::atualizador
