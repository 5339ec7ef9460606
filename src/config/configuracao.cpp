// Builds the configuration record from the tables generated out of config/, step by step in the
// order the record is specified: identity, settings, plug-ins, assets, package, catalogue,
// command table, window icon.
#include "config/configuracao.hpp"

#include "config/configuracao_gerada.hpp"
#include "config/padroes.hpp"

namespace vantri::config {

// Its 4096 bytes are 32 × 32 pixels of four bytes each, the size the window icon declares in step
// 9.
extern const std::uint8_t ICONE_JANELA_RGBA[4096];

namespace {

namespace shell = plataforma::shell;

// Every failure while building is a single text that describes the offending input.
template <class T>
using Resultado = std::expected<T, std::string>;

// Copies each entry into an owned std::string.
std::vector<std::string> textos(Textos lista) { return {lista.begin(), lista.end()}; }

// Parsed without exceptions: bad input yields a discarded value, and the error quotes the whole
// text.
Resultado<Json> json(std::string_view texto) {
  auto j = Json::parse(texto, nullptr, false);
  if (j.is_discarded()) return std::unexpected("bad JSON \"" + std::string(texto) + "\"");
  return j;
}

// A JSON array text as its elements; an empty text is an absent list.
Resultado<std::optional<std::vector<Json>>> lista_json(std::string_view texto) {
  // An empty text gives an absent list, which stays distinct from "[]", a present list with no
  // elements.
  if (texto.empty()) return std::optional<std::vector<Json>>{};
  auto j = json(texto);
  if (!j) return std::unexpected(j.error());
  // Valid JSON that is not an array, such as "{}", is rejected here.
  if (!j->is_array()) return std::unexpected("not a JSON array \"" + std::string(texto) + "\"");
  return std::vector<Json>(j->begin(), j->end());
}

// A scope's two lists, allowed and denied.
Resultado<shell::EscopoPermissao> escopo_de(std::string_view permitidos, std::string_view negados) {
  // Allowed is read before denied, so when both are bad the allowed list's error is the one
  // returned.
  auto p = lista_json(permitidos);
  if (!p) return std::unexpected(p.error());
  auto n = lista_json(negados);
  if (!n) return std::unexpected(n.error());
  return shell::EscopoPermissao{std::move(*p), std::move(*n)};
}

Resultado<shell::ManifestoPermissoes> manifesto(const DescritorManifesto& d) {
  shell::ManifestoPermissoes m;
  // The default set is made only when the table says one exists.
  if (d.tem_conjunto_padrao)
    m.conjunto_padrao = shell::ConjuntoPermissoes{"default", "", textos(d.membros_padrao)};
  for (const auto& p : d.permissoes) {
    shell::PermissaoComando permissao;
    permissao.nome_permissao = std::string(p.nome);
    permissao.permite = textos(p.permite);
    permissao.nega = textos(p.nega);
    auto escopo = escopo_de(p.escopo_permitidos, p.escopo_negados);
    if (!escopo) return std::unexpected(escopo.error());
    permissao.escopo = std::move(*escopo);
    // emplace keeps the first permission of a name, so a later duplicate is dropped.
    m.permissoes.emplace(permissao.nome_permissao, std::move(permissao));
  }
  return m;
}

// The ways in which every command of the capability may be reached: local content first, then
// each remote pattern in order, all from the capability's windows. Compiled once; each command
// gets a copy with its own scope.
Resultado<std::vector<shell::AcessoComando>> acessos(const TabelasConfiguracao& t) {
  // The window globs are compiled once and copied into every access; one bad pattern stops the
  // whole build.
  std::vector<plataforma::urlpattern::Glob> janelas;
  for (auto texto : t.janelas) {
    auto glob = compilar_padrao_janela(texto);
    if (!glob) return std::unexpected(glob.error());
    janelas.push_back(std::move(*glob));
  }
  std::vector<shell::ContextoAcesso> contextos;
  // Local content, when enabled, always comes before the remote patterns.
  if (t.conteudo_local) contextos.emplace_back(shell::ConteudoLocal{});
  for (auto texto : t.urls_remotas) {
    auto padrao = compilar_padrao_remoto(texto);
    if (!padrao) return std::unexpected(padrao.error());
    contextos.emplace_back(shell::PadraoRemoto{std::string(texto), std::move(*padrao)});
  }
  std::vector<shell::AcessoComando> saida;
  // Each context moves into its own access, while the window list is copied into each one.
  for (auto& contexto : contextos) {
    saida.push_back(shell::AcessoComando{
        .contexto = std::move(contexto), .janelas = janelas, .webviews = {}, .escopo = {}});
  }
  return saida;
}

std::vector<shell::AcessoComando> com_escopo(std::vector<shell::AcessoComando> modelo,
                                             std::uint64_t escopo) {
  // Scope 0 means no scope. Example: scope 3 sets every access's `escopo` to 3, and scope 0 sets
  // it to none.
  for (auto& a : modelo) a.escopo = escopo ? std::optional<std::uint64_t>(escopo) : std::nullopt;
  return modelo;
}

}  // namespace

// Each value is taken unchanged from the generated constants.
TabelasConfiguracao tabelas_geradas() {
  return TabelasConfiguracao{
      .nome_produto = gerado::NOME_PRODUTO,
      .versao = gerado::VERSAO,
      .identificador = gerado::IDENTIFICADOR,
      .pasta_frontend = gerado::PASTA_FRONTEND,
      .icones = gerado::ICONES,
      .versao_minima_macos = gerado::VERSAO_MINIMA_MACOS,
      .runtime_endurecido = gerado::RUNTIME_ENDURECIDO,
      .dmg_largura = gerado::DMG_LARGURA,
      .dmg_altura = gerado::DMG_ALTURA,
      .dmg_app_x = gerado::DMG_APP_X,
      .dmg_app_y = gerado::DMG_APP_Y,
      .dmg_aplicacoes_x = gerado::DMG_APLICACOES_X,
      .dmg_aplicacoes_y = gerado::DMG_APLICACOES_Y,
      .plugins = gerado::PLUGINS,
      .autores = gerado::AUTORES,
      .descricao = gerado::DESCRICAO,
      .nome_pacote = gerado::NOME_PACOTE,
      .manifestos = gerado::MANIFESTOS,
      .janelas = gerado::JANELAS,
      .urls_remotas = gerado::URLS_REMOTAS,
      .conteudo_local = gerado::CONTEUDO_LOCAL,
      .comandos_admitidos = gerado::COMANDOS_ADMITIDOS,
      .comandos_negados = gerado::COMANDOS_NEGADOS,
      .escopos = gerado::ESCOPOS,
  };
}

// Each step returns the first error it meets, so no partly built configuration ever leaves this
// function.
Resultado<shell::ConfiguracaoApp> montar_configuracao(const TabelasConfiguracao& t,
                                                      shell::Recursos recursos) {
  shell::ConfiguracaoApp c;
  // 1. Identity.
  c.nome_produto = std::string(t.nome_produto);
  c.versao = std::string(t.versao);
  c.identificador = std::string(t.identificador);
  // 2. Application settings stay at the shell's defaults; the frontend directory.
  c.pasta_frontend = std::string(t.pasta_frontend);
  // 3. Bundle settings.
  c.ajustes_pacote.icones = textos(t.icones);
  c.ajustes_pacote.versao_minima_macos = std::string(t.versao_minima_macos);
  c.ajustes_pacote.runtime_endurecido = t.runtime_endurecido;
  c.ajustes_pacote.dmg.janela_largura = static_cast<std::uint32_t>(t.dmg_largura);
  c.ajustes_pacote.dmg.janela_altura = static_cast<std::uint32_t>(t.dmg_altura);
  c.ajustes_pacote.dmg.app_x = static_cast<std::int32_t>(t.dmg_app_x);
  c.ajustes_pacote.dmg.app_y = static_cast<std::int32_t>(t.dmg_app_y);
  c.ajustes_pacote.dmg.aplicacoes_x = static_cast<std::int32_t>(t.dmg_aplicacoes_x);
  c.ajustes_pacote.dmg.aplicacoes_y = static_cast<std::int32_t>(t.dmg_aplicacoes_y);
  // 4. Plug-in settings (the update plug-in's "endpoints" and "pubkey").
  for (const auto& plugin : t.plugins) {
    // Each plug-in's settings text must be valid JSON; a repeated plug-in name keeps the first
    // entry.
    auto ajustes = json(plugin.ajustes);
    if (!ajustes) return std::unexpected(ajustes.error());
    c.ajustes_plugins.emplace(std::string(plugin.nome), std::move(*ajustes));
  }
  // 5. The caller's assets.
  c.recursos = std::move(recursos);
  // 6. Package information, with the version parsed.
  auto versao = plataforma::semver::Version::parse(t.versao);
  // The error names the version text and then the parser's own reason.
  if (!versao)
    return std::unexpected("bad version \"" + std::string(t.versao) + "\": " + versao.error());
  c.info_pacote =
      shell::InfoPacote{std::string(t.nome_produto), std::move(*versao), std::string(t.autores),
                        std::string(t.descricao), std::string(t.nome_pacote)};
  // 7. The permission catalogue, manifest by manifest.
  for (const auto& d : t.manifestos) {
    auto m = manifesto(d);
    if (!m) return std::unexpected(m.error());
    // A repeated manifest key keeps the first manifest.
    c.catalogo_permissoes.emplace(std::string(d.chave), std::move(*m));
  }
  // 8. The command table.
  const auto modelo = acessos(t);
  if (!modelo) return std::unexpected(modelo.error());
  // Every admitted command gets its own copy of all access ways carrying its scope; a repeated
  // name keeps the first.
  for (const auto& comando : t.comandos_admitidos)
    c.tabela_comandos.comandos_admitidos.emplace(std::string(comando.nome),
                                                 com_escopo(*modelo, comando.escopo));
  // Denied commands get the same copies of the access ways as admitted ones.
  for (const auto& comando : t.comandos_negados)
    c.tabela_comandos.comandos_negados.emplace(std::string(comando.nome),
                                               com_escopo(*modelo, comando.escopo));
  for (const auto& escopo : t.escopos) {
    auto listas = escopo_de(escopo.permitidos, escopo.negados);
    if (!listas) return std::unexpected(listas.error());
    // Here an absent list becomes an empty vector, unlike in the permission scopes, where absence
    // is kept as none.
    c.tabela_comandos.escopos_comando.emplace(
        escopo.numero,
        shell::EscopoComando{std::move(listas->permitidos).value_or(std::vector<Json>{}),
                             std::move(listas->negados).value_or(std::vector<Json>{})});
  }
  // 9. The window icon, referenced where it is stored.
  c.icone_janela = shell::Imagem{32, 32, std::span<const std::uint8_t>(ICONE_JANELA_RGBA)};
  // The icon's span points at ICONE_JANELA_RGBA itself rather than a copy, which holds because
  // that array has static storage.
  return c;
}

Resultado<shell::ConfiguracaoApp> montar_configuracao_app(shell::Recursos recursos) {
  // The tables are a temporary that lasts until this full expression ends.
  return montar_configuracao(tabelas_geradas(), std::move(recursos));
}

}  // namespace vantri::config
