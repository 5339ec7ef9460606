// The shell's configuration record: everything the webview application shell needs to know about
// the application it runs, built by the program once at start-up and owned by the shell afterwards.
// Only types live here; the program fills them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "plataforma/json/json.hpp"
#include "plataforma/semver/semver.hpp"
#include "plataforma/urlpattern/glob.hpp"
#include "plataforma/urlpattern/url_pattern.hpp"

namespace vantri::plataforma::shell {

// ---- Images and embedded assets -------------------------------------------------------------

// An RGBA image whose pixels stay where the program stores them.
struct Imagem {
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
  std::span<const std::uint8_t> rgba;  // 4 bytes a pixel, rows from the top
};

// One embedded asset, stored Brotli-compressed in the program's read-only data.
struct Recurso {
  std::span<const std::uint8_t> brotli;
};

// The embedded assets served as the application's local content.
struct Recursos {
  std::map<std::string, Recurso> entradas;  // asset path ("/index.html") -> stored bytes
  std::vector<std::string> hashes_scripts;  // CSP hashes for all assets (unused: empty)
  std::vector<std::string> hashes_estilos;
};

// ---- Settings that keep the shell's defaults ------------------------------------------------

struct AjustesApp {
  std::vector<Json> janelas;  // window entries: none, the setup hook opens the window
  std::optional<std::string> politica_seguranca_conteudo;
  std::optional<std::string> politica_desenvolvimento;
  std::map<std::string, std::string> cabecalhos;
  std::vector<std::string> escopo_recursos;  // asset-protocol paths
  bool protocolo_recursos = false;
  bool icone_bandeja = false;
  std::vector<Json> capacidades;  // raw capability entries: none (only the resolved table)
  bool recarregar_gsettings = false;
  bool macos_private_api = false;
  bool mutex_global = false;
  bool with_global_api = false;
};

struct LayoutDmg {
  std::uint32_t janela_largura = 660, janela_altura = 400;
  std::int32_t app_x = 180, app_y = 170;
  std::int32_t aplicacoes_x = 480, aplicacoes_y = 170;
  std::optional<std::pair<std::int32_t, std::int32_t>> posicao_janela;
  std::optional<std::string> fundo;
};

struct AjustesPacote {
  std::vector<std::string> icones;
  std::string versao_minima_macos;
  bool runtime_endurecido = true;
  LayoutDmg dmg;
  std::string release_rpm = "1";
  std::string versao_minima_ios = "15.0";
  std::uint32_t sdk_minimo_android = 24;
  std::optional<std::uint32_t> codigo_versao_android;
};

struct InfoPacote {
  std::string nome;
  semver::Version versao;
  std::string autores;
  std::string descricao;
  std::string nome_pacote;
};

// ---- Permissions ----------------------------------------------------------------------------

struct ConjuntoPermissoes {
  std::string nome_conjunto;
  std::string descricao_conjunto;
  std::vector<std::string> membros;  // "id" of this manifest, or "manifest:id"
};

struct EscopoPermissao {
  std::optional<std::vector<Json>> permitidos;
  std::optional<std::vector<Json>> negados;
};

struct PermissaoComando {
  std::string nome_permissao;
  std::vector<std::string> permite;
  std::vector<std::string> nega;
  EscopoPermissao escopo;
  std::optional<std::string> texto;
  std::optional<std::vector<std::uint8_t>> codigos;
  std::optional<std::uint64_t> numero;  // non-zero when present
};

struct ManifestoPermissoes {
  std::optional<ConjuntoPermissoes> conjunto_padrao;
  std::map<std::string, PermissaoComando> permissoes;
  std::map<std::string, ConjuntoPermissoes> conjuntos;
  std::optional<Json> esquema_escopo_global;
};

// ---- The resolved capability: what the command gate reads -----------------------------------

struct ConteudoLocal {};  // the shell's own local content (the embedded page)

struct PadraoRemoto {
  std::string texto;        // the pattern as written
  urlpattern::UrlPattern padrao;  // compiled once, when the record is built
};

using ContextoAcesso = std::variant<ConteudoLocal, PadraoRemoto>;

struct AcessoComando {
  ContextoAcesso contexto;
  std::vector<urlpattern::Glob> janelas;   // window-label patterns
  std::vector<urlpattern::Glob> webviews;  // webview-label patterns
  std::optional<std::uint64_t> escopo;
};

struct EscopoComando {
  std::vector<Json> permitidos;
  std::vector<Json> negados;
};

struct TabelaComandos {
  std::map<std::string, std::vector<AcessoComando>> comandos_admitidos;
  std::map<std::string, std::vector<AcessoComando>> comandos_negados;
  std::map<std::uint64_t, EscopoComando> escopos_comando;
  std::map<std::string, EscopoComando> escopos_globais;
};

// ---- The record -------------------------------------------------------------------------------

struct ConfiguracaoApp {
  std::string nome_produto;
  std::string versao;
  std::string identificador;
  AjustesApp ajustes_app;
  std::string pasta_frontend;
  AjustesPacote ajustes_pacote;
  std::unordered_map<std::string, Json> ajustes_plugins;
  InfoPacote info_pacote;
  std::map<std::string, ManifestoPermissoes> catalogo_permissoes;
  TabelaComandos tabela_comandos;
  Imagem icone_janela;
  Recursos recursos;
};

}  // namespace vantri::plataforma::shell
