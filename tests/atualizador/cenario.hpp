// What the updater's network tests share: a release signed with the real minisign and served by
// the test https server, the configuration that points the plug-in at it, and one whole update.
#pragma once

#include <expected>
#include <string>

#include "atualizador/apoio.hpp"
#include "plataforma/atualizador/atualizador.hpp"

namespace vantri::teste {

inline constexpr const char* kCaminhoRegistro = "/desktop/atualizacao/linux/x86_64/0.3.0";

// Under `raiz`: a test CA, a minisign key pair, the https server and www/novo.tar.gz (a bundle
// whose program holds "new") with its signature novo.minisig beside www/.
struct CenarioLancamento {
  explicit CenarioLancamento(const fs::path& raiz)
      : raiz(preparar(raiz)),
        certificados(Certificados::gerar(raiz / "ca")),
        chaves(ChavesMinisign::gerar(raiz / "chave")),
        servidor(raiz / "www", certificados) {
    fazer_tar(raiz / "www/novo.tar.gz", entradas_pacote("new"));
    if (!chaves.assinar(raiz / "www/novo.tar.gz", raiz / "novo.minisig"))
      throw std::runtime_error("minisign -S failed");
  }
  std::string assinatura() const { return ler_arquivo(raiz / "novo.minisig"); }

  // Version 0.3.0, checking the test server's endpoint (or `base`'s) with this scene's key.
  plataforma::shell::ConfiguracaoApp configuracao(const std::string& base) const {
    plataforma::shell::ConfiguracaoApp c;
    c.info_pacote.versao = *plataforma::semver::Version::parse("0.3.0");
    c.ajustes_plugins["updater"] = {
        {"endpoints", {base + "/desktop/atualizacao/{{target}}/{{arch}}/{{current_version}}"}},
        {"pubkey", chaves.publica_base64()}};
    return c;
  }

  fs::path raiz;
  Certificados certificados;
  ChavesMinisign chaves;
  Servidor servidor;

 private:
  static fs::path preparar(const fs::path& raiz) {
    for (auto sub : {"ca", "chave", "www"}) fs::create_directories(raiz / sub);
    return raiz;
  }
};

// Check, then download and install what was offered: true when a release was installed.
inline std::expected<bool, plataforma::atualizador::ErroAtualizador> atualizar(
    const plataforma::shell::ConfiguracaoApp& configuracao,
    plataforma::atualizador::OpcoesAtualizador opcoes) {
  namespace atu = plataforma::atualizador;
  auto a = atu::montar_atualizador(atu::preparar_atualizador(configuracao, std::move(opcoes)));
  if (!a) return std::unexpected(a.error());
  auto lancamento = atu::verificar_atualizacao(*a);
  if (!lancamento) return std::unexpected(lancamento.error());
  if (!*lancamento) return false;
  auto instalado = atu::baixar_e_instalar(*a, **lancamento);
  if (!instalado) return std::unexpected(instalado.error());
  return true;
}

}  // namespace vantri::teste
