// Builds the configuration record from the tables generated out of config/, step by step in the
// order the record is specified: identity, settings, plug-ins, assets, package, catalogue,
// command table, window icon.
#include "config/configuracao.hpp"

#include <cstdio>
#include <cstdlib>

#include "config/configuracao_gerada.hpp"
#include "config/padroes.hpp"

namespace vantri::config {

extern const std::uint8_t ICONE_JANELA_RGBA[4096];

namespace {

namespace shell = plataforma::shell;

std::vector<std::string> textos(Textos lista) { return {lista.begin(), lista.end()}; }

// Every value below was checked by the generator when the program was built, so a failure here
// means the build and the tables disagree: nothing sensible can run from such a record.
[[noreturn]] void tabela_invalida(std::string_view o_que) {
  std::fprintf(stderr, "configuracao: %.*s\n", static_cast<int>(o_que.size()), o_que.data());
  std::abort();
}

Json json(std::string_view texto) {
  auto j = Json::parse(texto, nullptr, false);
  if (j.is_discarded()) tabela_invalida("bad JSON in the generated tables");
  return j;
}

std::optional<std::vector<Json>> lista_json(std::string_view texto) {
  if (texto.empty()) return std::nullopt;
  auto j = json(texto);
  return std::vector<Json>(j.begin(), j.end());
}

shell::ManifestoPermissoes manifesto(const DescritorManifesto& d) {
  shell::ManifestoPermissoes m;
  if (d.tem_conjunto_padrao)
    m.conjunto_padrao = shell::ConjuntoPermissoes{"default", "", textos(d.membros_padrao)};
  for (const auto& p : d.permissoes) {
    shell::PermissaoComando permissao;
    permissao.nome_permissao = std::string(p.nome);
    permissao.permite = textos(p.permite);
    permissao.nega = textos(p.nega);
    permissao.escopo.permitidos = lista_json(p.escopo_permitidos);
    permissao.escopo.negados = lista_json(p.escopo_negados);
    m.permissoes.emplace(permissao.nome_permissao, std::move(permissao));
  }
  return m;
}

// The ways in which every command of the capability may be reached: local content first, then
// each remote pattern in order, all from the capability's windows. Compiled once; each command
// gets a copy with its own scope.
std::vector<shell::AcessoComando> acessos() {
  std::vector<plataforma::urlpattern::Glob> janelas;
  for (auto texto : gerado::JANELAS) {
    auto glob = compilar_padrao_janela(texto);
    if (!glob) tabela_invalida(glob.error());
    janelas.push_back(std::move(*glob));
  }
  std::vector<shell::ContextoAcesso> contextos;
  if (gerado::CONTEUDO_LOCAL) contextos.emplace_back(shell::ConteudoLocal{});
  for (auto texto : gerado::URLS_REMOTAS) {
    auto padrao = compilar_padrao_remoto(texto);
    if (!padrao) tabela_invalida(padrao.error());
    contextos.emplace_back(shell::PadraoRemoto{std::string(texto), std::move(*padrao)});
  }
  std::vector<shell::AcessoComando> saida;
  for (auto& contexto : contextos) {
    saida.push_back(shell::AcessoComando{
        .contexto = std::move(contexto), .janelas = janelas, .webviews = {}, .escopo = {}});
  }
  return saida;
}

std::vector<shell::AcessoComando> com_escopo(std::vector<shell::AcessoComando> modelo,
                                             std::uint64_t escopo) {
  for (auto& a : modelo) a.escopo = escopo ? std::optional<std::uint64_t>(escopo) : std::nullopt;
  return modelo;
}

}  // namespace

shell::ConfiguracaoApp montar_configuracao_app(shell::Recursos recursos) {
  shell::ConfiguracaoApp c;
  // 1. Identity.
  c.nome_produto = std::string(gerado::NOME_PRODUTO);
  c.versao = std::string(gerado::VERSAO);
  c.identificador = std::string(gerado::IDENTIFICADOR);
  // 2. Application settings stay at the shell's defaults; the frontend directory.
  c.pasta_frontend = std::string(gerado::PASTA_FRONTEND);
  // 3. Bundle settings.
  c.ajustes_pacote.icones = textos(gerado::ICONES);
  c.ajustes_pacote.versao_minima_macos = std::string(gerado::VERSAO_MINIMA_MACOS);
  c.ajustes_pacote.runtime_endurecido = gerado::RUNTIME_ENDURECIDO;
  c.ajustes_pacote.dmg.janela_largura = static_cast<std::uint32_t>(gerado::DMG_LARGURA);
  c.ajustes_pacote.dmg.janela_altura = static_cast<std::uint32_t>(gerado::DMG_ALTURA);
  c.ajustes_pacote.dmg.app_x = static_cast<std::int32_t>(gerado::DMG_APP_X);
  c.ajustes_pacote.dmg.app_y = static_cast<std::int32_t>(gerado::DMG_APP_Y);
  c.ajustes_pacote.dmg.aplicacoes_x = static_cast<std::int32_t>(gerado::DMG_APLICACOES_X);
  c.ajustes_pacote.dmg.aplicacoes_y = static_cast<std::int32_t>(gerado::DMG_APLICACOES_Y);
  // 4. Plug-in settings (the update plug-in's "endpoints" and "pubkey").
  for (const auto& plugin : gerado::PLUGINS)
    c.ajustes_plugins.emplace(std::string(plugin.nome), json(plugin.ajustes));
  // 5. The caller's assets.
  c.recursos = std::move(recursos);
  // 6. Package information, with the version parsed.
  auto versao = plataforma::semver::Version::parse(gerado::VERSAO);
  if (!versao) tabela_invalida(versao.error());
  c.info_pacote = shell::InfoPacote{std::string(gerado::NOME_PRODUTO), std::move(*versao),
                                    std::string(gerado::AUTORES), std::string(gerado::DESCRICAO),
                                    std::string(gerado::NOME_PACOTE)};
  // 7. The permission catalogue, manifest by manifest.
  for (const auto& d : gerado::MANIFESTOS)
    c.catalogo_permissoes.emplace(std::string(d.chave), manifesto(d));
  // 8. The command table.
  const auto modelo = acessos();
  for (const auto& comando : gerado::COMANDOS_ADMITIDOS)
    c.tabela_comandos.comandos_admitidos.emplace(std::string(comando.nome),
                                                 com_escopo(modelo, comando.escopo));
  for (const auto& comando : gerado::COMANDOS_NEGADOS)
    c.tabela_comandos.comandos_negados.emplace(std::string(comando.nome),
                                               com_escopo(modelo, comando.escopo));
  for (const auto& escopo : gerado::ESCOPOS) {
    c.tabela_comandos.escopos_comando.emplace(
        escopo.numero,
        shell::EscopoComando{lista_json(escopo.permitidos).value_or(std::vector<Json>{}),
                             lista_json(escopo.negados).value_or(std::vector<Json>{})});
  }
  // 9. The window icon, referenced where it is stored.
  c.icone_janela = shell::Imagem{32, 32, std::span<const std::uint8_t>(ICONE_JANELA_RGBA)};
  return c;
}

}  // namespace vantri::config
