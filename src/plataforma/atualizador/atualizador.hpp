// The update plug-in ("updater"): checks the configured endpoint for a newer release, downloads
// it, verifies its minisign signature against the configured key and installs it over the bundle.
// Its settings come from ConfiguracaoApp::ajustes_plugins["updater"] ({"endpoints": [template],
// "pubkey": Base64 of a minisign public-key file}) and the running version from info_pacote.
// Every operation blocks its thread: run them off the main thread and off task workers.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/atualizador/cliente_https.hpp"
#include "plataforma/atualizador/erro.hpp"
#include "plataforma/atualizador/extracao.hpp"
#include "plataforma/atualizador/minisign.hpp"
#include "plataforma/atualizador/registro_lancamento.hpp"
#include "plataforma/semver/semver.hpp"
#include "plataforma/shell/configuracao_app.hpp"
#include "plataforma/shell/controle_app.hpp"
#include "plataforma/shell/plugin.hpp"
#include "plataforma/url/url.hpp"

namespace vantri::plataforma::atualizador {

inline constexpr std::string_view ERRO_ENDPOINT_INSEGURO =
    "The configured updater endpoint must use a secure protocol like `https`.";
inline constexpr std::string_view ALVO = "linux";
inline constexpr std::string_view ARQUITETURA = "x86_64";

// Settings a program may give in code only; the shipped program keeps the defaults.
struct OpcoesAtualizador {
  std::optional<std::filesystem::path> ca_exclusiva;  // trust this CA alone (tests)
  std::optional<std::filesystem::path> pacote;        // the bundle; default: the running one
  LimitesRede limites_rede;
  LimitesExtracao limites_extracao;
};

// The update builder: endpoint templates, key and version, until montar_atualizador checks them.
struct ConstrutorAtualizador {
  std::vector<std::string> endpoints;
  std::string chave_publica;  // Base64 of the public-key file
  semver::Version versao;
  OpcoesAtualizador opcoes;
  std::optional<ErroAtualizador> erro;  // settings that could not be read
};

// A checked updater: filled https endpoints, parsed key.
class Atualizador {
 public:
  const std::vector<url::Url>& endpoints() const { return endpoints_; }
  const semver::Version& versao() const { return versao_; }

 private:
  friend std::expected<Atualizador, ErroAtualizador> montar_atualizador(ConstrutorAtualizador&&);
  friend std::expected<std::optional<Lancamento>, ErroAtualizador> verificar_atualizacao(
      const Atualizador&);
  friend std::expected<void, ErroAtualizador> baixar_e_instalar(const Atualizador&,
                                                                const Lancamento&);
  Atualizador(std::vector<url::Url> endpoints, ChavePublica chave, semver::Version versao,
              OpcoesAtualizador opcoes)
      : endpoints_(std::move(endpoints)),
        chave_(chave),
        versao_(std::move(versao)),
        opcoes_(std::move(opcoes)) {}
  std::vector<url::Url> endpoints_;
  ChavePublica chave_;
  semver::Version versao_;
  OpcoesAtualizador opcoes_;
};

class PluginAtualizador : public shell::Plugin {
 public:
  static constexpr std::string_view NOME = "updater";
  explicit PluginAtualizador(OpcoesAtualizador opcoes = {}) : opcoes_(std::move(opcoes)) {}
  std::string_view nome() const override { return NOME; }
  const OpcoesAtualizador& opcoes() const { return opcoes_; }
  // Its page commands are granted to no page: tratar_comando keeps the default (no command).

 private:
  OpcoesAtualizador opcoes_;
};

std::unique_ptr<PluginAtualizador> criar_plugin_atualizador(OpcoesAtualizador opcoes = {});

// A builder from the configuration's "updater" settings, the running version and the plug-in's
// options. Settings that cannot be read make montar_atualizador fail.
ConstrutorAtualizador preparar_atualizador(const shell::ControleApp& app);
ConstrutorAtualizador preparar_atualizador(const shell::ConfiguracaoApp& configuracao,
                                           OpcoesAtualizador opcoes);

// Replaces the endpoint list. Refuses, with ERRO_ENDPOINT_INSEGURO, a list holding a URL whose
// scheme is not exactly "https"; the builder is consumed either way.
std::expected<ConstrutorAtualizador, ErroAtualizador> trocar_endpoints(
    ConstrutorAtualizador&& construtor, std::vector<url::Url> endpoints);

// Fills the placeholders ({{target}} "linux", {{arch}} "x86_64", {{current_version}}) and checks
// the endpoints and the key.
std::expected<Atualizador, ErroAtualizador> montar_atualizador(ConstrutorAtualizador&& construtor);

// Asks each endpoint in turn (Accept "application/json") until one answers: 204 means nothing
// new; another 2xx is a release record, taken only when its version is greater than the running
// one. Anything else is an error.
std::expected<std::optional<Lancamento>, ErroAtualizador> verificar_atualizacao(
    const Atualizador& atualizador);

// Downloads the release (Accept "application/octet-stream") beside the bundle, verifies it and
// installs it. Nothing is restarted. Fails without downloading when the bundle's parent directory
// is not writable; a program not run from a bundle downloads and verifies, then installs nothing.
std::expected<void, ErroAtualizador> baixar_e_instalar(const Atualizador& atualizador,
                                                       const Lancamento& lancamento);

}  // namespace vantri::plataforma::atualizador
