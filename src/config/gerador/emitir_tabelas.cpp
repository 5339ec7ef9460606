// Emission of the generated configuration header (see emitir_tabelas.hpp).
#include "config/gerador/emitir_tabelas.hpp"

#include <cstdio>

namespace vantri::config::gerador {

namespace {

// A C++ string literal for any bytes: printable ASCII as is, the rest as three-digit octal
// escapes (which never swallow a following digit).
std::string literal(std::string_view s) {
  std::string out = "std::string_view(\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += static_cast<char>(c);
    } else {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
    }
  }
  return out + "\", " + std::to_string(s.size()) + ")";
}

std::string lista_textos(const std::vector<std::string>& itens, const std::string& nome,
                         std::string& definicoes) {
  if (itens.empty()) return "Textos()";
  definicoes += "inline constexpr std::string_view " + nome + "[] = {\n";
  for (const auto& i : itens) definicoes += "    " + literal(i) + ",\n";
  definicoes += "};\n";
  return "Textos(" + nome + ")";
}

std::string json_opcional(const std::optional<Json>& j) {
  return j ? literal(j->dump()) : std::string("std::string_view()");
}

void emitir_catalogo(const Aplicacao& app, std::string& h) {
  std::string manifestos = "inline constexpr DescritorManifesto MANIFESTOS[] = {\n";
  for (std::size_t m = 0; m < app.catalogo.size(); ++m) {
    const auto& man = app.catalogo[m];
    const auto prefixo = "M" + std::to_string(m) + "_";
    h += "// " + man.chave + "\n";
    const auto padrao = man.conjunto_padrao
                            ? lista_textos(*man.conjunto_padrao, prefixo + "PADRAO", h)
                            : std::string("Textos()");
    std::string perms = "std::span<const DescritorPermissao>()";
    if (!man.permissoes.empty()) {
      std::string tabela = "inline constexpr DescritorPermissao " + prefixo + "PERMISSOES[] = {\n";
      std::size_t i = 0;
      for (const auto& [nome, p] : man.permissoes) {
        const auto base = prefixo + "P" + std::to_string(i++) + "_";
        const auto permite = lista_textos(p.permite, base + "PERMITE", h);
        const auto nega = lista_textos(p.nega, base + "NEGA", h);
        tabela += "    {" + literal(nome) + ", " + permite + ", " + nega + ", " +
                  json_opcional(p.escopo_permitidos) + ", " + json_opcional(p.escopo_negados) +
                  "},\n";
      }
      h += tabela + "};\n";
      perms = "std::span<const DescritorPermissao>(" + prefixo + "PERMISSOES)";
    }
    manifestos += "    {" + literal(man.chave) + ", " + (man.conjunto_padrao ? "true" : "false") +
                  ", " + padrao + ", " + perms + "},\n";
  }
  h += manifestos + "};\n\n";
}

void emitir_comandos(const std::map<std::string, std::uint64_t>& comandos, const std::string& nome,
                     std::string& h) {
  if (comandos.empty()) {
    h += "inline constexpr std::span<const DescritorComando> " + nome + ";\n";
    return;
  }
  h += "inline constexpr DescritorComando " + nome + "[] = {\n";
  for (const auto& [c, escopo] : comandos)
    h += "    {" + literal(c) + ", " + std::to_string(escopo) + "},\n";
  h += "};\n";
}

void emitir_capacidade(const Capacidade& cap, std::string& h) {
  std::string defs;
  const auto janelas = lista_textos(cap.janelas, "JANELAS_LISTA", defs);
  const auto urls = lista_textos(cap.urls_remotas, "URLS_REMOTAS_LISTA", defs);
  h += defs;
  h += "inline constexpr Textos JANELAS = " + janelas + ";\n";
  h += "inline constexpr Textos URLS_REMOTAS = " + urls + ";\n";
  h += std::string("inline constexpr bool CONTEUDO_LOCAL = ") +
       (cap.conteudo_local ? "true" : "false") + ";\n";
  emitir_comandos(cap.admitidos, "COMANDOS_ADMITIDOS", h);
  emitir_comandos(cap.negados, "COMANDOS_NEGADOS", h);
  if (cap.escopos.empty()) {
    h += "inline constexpr std::span<const DescritorEscopo> ESCOPOS;\n";
  } else {
    h += "inline constexpr DescritorEscopo ESCOPOS[] = {\n";
    for (const auto& [n, e] : cap.escopos)
      h += "    {" + std::to_string(n) + ", " + literal(e.permitidos.dump()) + ", " +
           literal(e.negados.dump()) + "},\n";
    h += "};\n";
  }
}

}  // namespace

std::string emitir_tabelas(const Aplicacao& app) {
  std::string h =
      "// Generated from the files under config/ by the configuration generator. Do not edit.\n"
      "#pragma once\n\n#include \"config/tabelas.hpp\"\n\n"
      "namespace vantri::config::gerado {\n\n";
  auto texto = [&](const char* nome, const std::string& valor) {
    h += std::string("inline constexpr std::string_view ") + nome + " = " + literal(valor) + ";\n";
  };
  auto inteiro = [&](const char* nome, std::int64_t valor) {
    h += std::string("inline constexpr long long ") + nome + " = " + std::to_string(valor) + ";\n";
  };
  texto("NOME_PRODUTO", app.nome_produto);
  texto("VERSAO", app.versao);
  texto("IDENTIFICADOR", app.identificador);
  texto("PASTA_FRONTEND", app.pasta_frontend);
  std::string defs;
  const auto icones = lista_textos(app.icones, "ICONES_LISTA", defs);
  h += defs + "inline constexpr Textos ICONES = " + icones + ";\n";
  texto("VERSAO_MINIMA_MACOS", app.versao_minima_macos);
  h += std::string("inline constexpr bool RUNTIME_ENDURECIDO = ") +
       (app.runtime_endurecido ? "true" : "false") + ";\n";
  inteiro("DMG_LARGURA", app.dmg_largura);
  inteiro("DMG_ALTURA", app.dmg_altura);
  inteiro("DMG_APP_X", app.dmg_app_x);
  inteiro("DMG_APP_Y", app.dmg_app_y);
  inteiro("DMG_APLICACOES_X", app.dmg_aplicacoes_x);
  inteiro("DMG_APLICACOES_Y", app.dmg_aplicacoes_y);
  h += "inline constexpr DescritorPlugin PLUGINS[] = {\n";
  for (const auto& [nome, ajustes] : app.plugins)
    h += "    {" + literal(nome) + ", " + literal(ajustes.dump()) + "},\n";
  h += "};\n";
  texto("AUTORES", app.autores);
  texto("DESCRICAO", app.descricao);
  texto("NOME_PACOTE", app.nome_pacote);
  h += "\n";
  emitir_catalogo(app, h);
  emitir_capacidade(app.capacidade, h);
  h += "\n}  // namespace vantri::config::gerado\n";
  return h;
}

}  // namespace vantri::config::gerador
