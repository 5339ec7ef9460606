// The update plug-in's operations: the builder, the check and the download-verify-install path.
#include "plataforma/atualizador/atualizador.hpp"

#include <sys/stat.h>

#include "plataforma/atualizador/endpoint.hpp"
#include "plataforma/atualizador/instalacao.hpp"
#include "plataforma/atualizador/pacote.hpp"

namespace vantri::plataforma::atualizador {

namespace {

// Wraps a message so it converts into the error side of any expected<…, ErroAtualizador>.
std::unexpected<ErroAtualizador> falha(std::string mensagem) {
  return std::unexpected(ErroAtualizador{std::move(mensagem)});
}

// Joins target and architecture as "ALVO-ARQUITETURA"; this key selects the platform's entry in
// the release record.
std::string chave_plataforma() { return std::string(ALVO) + "-" + std::string(ARQUITETURA); }

}  // namespace

std::unique_ptr<PluginAtualizador> criar_plugin_atualizador(OpcoesAtualizador opcoes) {
  return std::make_unique<PluginAtualizador>(std::move(opcoes));
}

// Expects the plug-in's settings to be an object with an "endpoints" array of strings and a
// "pubkey" string. Problems are stored in `erro` instead of being returned, so callers still get a
// builder; montar_atualizador reports the stored error first.
ConstrutorAtualizador preparar_atualizador(const shell::ConfiguracaoApp& configuracao,
                                           OpcoesAtualizador opcoes) {
  ConstrutorAtualizador construtor;
  construtor.versao = configuracao.info_pacote.versao;
  construtor.opcoes = std::move(opcoes);
  auto ajustes = configuracao.ajustes_plugins.find(std::string(PluginAtualizador::NOME));
  if (ajustes == configuracao.ajustes_plugins.end() || !ajustes->second.is_object()) {
    construtor.erro = ErroAtualizador{"no updater settings"};
    return construtor;
  }
  const Json& objeto = ajustes->second;
  auto endpoints = objeto.find("endpoints");
  auto chave = objeto.find("pubkey");
  if (endpoints == objeto.end() || !endpoints->is_array() || chave == objeto.end() ||
      !chave->is_string()) {
    construtor.erro = ErroAtualizador{"malformed updater settings"};
    return construtor;
  }
  // Stops at the first non-string endpoint; endpoints already copied stay in the builder, but
  // `erro` is set.
  for (const auto& endpoint : *endpoints) {
    if (!endpoint.is_string()) {
      construtor.erro = ErroAtualizador{"an updater endpoint is not a string"};
      return construtor;
    }
    construtor.endpoints.push_back(endpoint.get<std::string>());
  }
  construtor.chave_publica = chave->get<std::string>();
  return construtor;
}

// Uses the registered plug-in's options, or defaults when it is missing. A missing plug-in
// overwrites any settings error already stored.
ConstrutorAtualizador preparar_atualizador(const shell::ControleApp& app) {
  auto* plugin = app.plugin<PluginAtualizador>();
  auto construtor =
      preparar_atualizador(app.configuracao(), plugin ? plugin->opcoes() : OpcoesAtualizador{});
  if (!plugin) construtor.erro = ErroAtualizador{"the updater plug-in is not registered"};
  return construtor;
}

// The builder is consumed either way. Every new endpoint must be https before the list is
// replaced, and one bad endpoint discards the builder. An empty vector leaves an empty list, which
// montar_atualizador rejects.
std::expected<ConstrutorAtualizador, ErroAtualizador> trocar_endpoints(
    ConstrutorAtualizador&& construtor, std::vector<url::Url> endpoints) {
  ConstrutorAtualizador consumido = std::move(construtor);
  for (const auto& endpoint : endpoints) {
    if (endpoint.scheme() != "https") return falha(std::string(ERRO_ENDPOINT_INSEGURO));
  }
  consumido.endpoints.clear();
  for (const auto& endpoint : endpoints) consumido.endpoints.emplace_back(endpoint.href());
  return consumido;
}

std::expected<Atualizador, ErroAtualizador> montar_atualizador(ConstrutorAtualizador&& construtor) {
  ConstrutorAtualizador c = std::move(construtor);
  // Checks run in order: stored error, empty list, public key, then each endpoint. Each endpoint
  // template is filled with target, architecture and version, then parsed and required to be
  // https; the first failure is returned.
  if (c.erro) return std::unexpected(*c.erro);
  if (c.endpoints.empty()) return falha("no updater endpoint");
  auto chave = ler_chave_publica_base64(c.chave_publica);
  if (!chave) return std::unexpected(chave.error());
  auto versao = c.versao.to_string();
  std::vector<url::Url> endpoints;
  for (const auto& modelo : c.endpoints) {
    auto url = url::Url::parse(preencher_endpoint(modelo, {ALVO, ARQUITETURA, versao}));
    if (!url) return falha("an updater endpoint is not a URL");
    if (url->scheme() != "https") return falha(std::string(ERRO_ENDPOINT_INSEGURO));
    endpoints.push_back(std::move(*url));
  }
  return Atualizador(std::move(endpoints), *chave, std::move(c.versao), std::move(c.opcoes));
}

// Tries endpoints in order. A transport failure or a non-2xx status moves on and remembers it as
// the last error. 204 means no update. A 2xx body is parsed, and a bad record fails at once
// without trying the rest. Only a strictly newer version is returned. "no updater endpoint"
// remains only when the list is empty.
std::expected<std::optional<Lancamento>, ErroAtualizador> verificar_atualizacao(
    const Atualizador& atualizador) {
  OpcoesHttps https{atualizador.opcoes_.ca_exclusiva, atualizador.opcoes_.limites_rede,
                    "vantri-atualizador/" + atualizador.versao_.to_string()};
  ErroAtualizador ultimo{"no updater endpoint"};
  for (const auto& endpoint : atualizador.endpoints_) {
    auto resposta = obter_texto(std::string(endpoint.href()), "application/json", https,
                                https.limites.maximo_registro);
    if (!resposta) {
      ultimo = resposta.error();
      continue;
    }
    if (resposta->status == 204) return std::optional<Lancamento>{};
    if (resposta->status < 200 || resposta->status >= 300) {
      ultimo = ErroAtualizador{"the endpoint answered HTTP " + std::to_string(resposta->status)};
      continue;
    }
    auto lancamento = ler_registro_lancamento(resposta->corpo, chave_plataforma());
    if (!lancamento) return std::unexpected(lancamento.error());
    if (lancamento->versao > atualizador.versao_) return std::optional(std::move(*lancamento));
    return std::optional<Lancamento>{};
  }
  return std::unexpected(ultimo);
}

std::expected<void, ErroAtualizador> baixar_e_instalar(const Atualizador& atualizador,
                                                       const Lancamento& lancamento) {
  const auto& opcoes = atualizador.opcoes_;
  std::expected<std::filesystem::path, ErroAtualizador> pacote;
  // A configured bundle path is resolved to its canonical form and must be a bundle; otherwise the
  // running program's bundle is looked up.
  if (opcoes.pacote) {
    std::error_code erro;
    pacote = std::filesystem::canonical(*opcoes.pacote, erro);
    if (erro || !eh_pacote(*pacote)) pacote = falha("the configured bundle is not a bundle");
  } else {
    pacote = localizar_pacote_em_execucao();
  }
  // A bundle its user cannot write to (a system-wide install) is updated by whoever installed it:
  // nothing is downloaded. A program not run from a bundle (a build tree) still downloads and
  // verifies, so that path can be exercised, and then installs nothing.
  if (pacote && !pode_instalar_em(*pacote)) return falha("the bundle's location is not writable");
  // The download goes next to the bundle, or into the temporary directory when no bundle was
  // found.
  auto arquivo = criar_arquivo_anonimo(pacote ? pacote->parent_path()
                                              : std::filesystem::temp_directory_path());
  if (!arquivo) return std::unexpected(arquivo.error());

  OpcoesHttps https{opcoes.ca_exclusiva, opcoes.limites_rede,
                    "vantri-atualizador/" + atualizador.versao_.to_string()};
  // The download is capped at maximo_lancamento bytes.
  if (auto ok = baixar_para_arquivo(std::string(lancamento.url.href()), "application/octet-stream",
                                    arquivo->get(), https, opcoes.limites_rede.maximo_lancamento);
      !ok) {
    return ok;
  }
  // The signature is parsed only after the download succeeds, and verification follows.
  auto assinatura = ler_assinatura_lancamento(lancamento.assinatura);
  if (!assinatura) return std::unexpected(assinatura.error());
  // The descriptor is the only way to the file: what is verified here is what gets extracted.
  if (auto ok = verificar_arquivo(arquivo->get(), atualizador.chave_, *assinatura); !ok) return ok;
  // Installing is the only step that needs the bundle, so its lookup error surfaces only here,
  // after verification.
  if (!pacote) return std::unexpected(pacote.error());
  return instalar_lancamento(arquivo->get(), *pacote, opcoes.limites_extracao);
}

}  // namespace vantri::plataforma::atualizador
