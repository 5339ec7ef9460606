// The update task. The override file is read on the worker that runs the task (it is small and
// local); the check, the download and the install can take minutes, so they run as one blocking
// operation on the runtime's blocking pool and the worker is free again at once.
#include "app/tarefa_atualizacao.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include "plataforma/atualizador/atualizador.hpp"

namespace vantri::app {

namespace substituto {

namespace {

// Decodes the code point at the start of valid UTF-8 `texto`; returns it and its length.
std::pair<char32_t, std::size_t> decodificar(std::string_view texto) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(texto[i]); };
  if (b(0) < 0x80) return {b(0), 1};
  if (b(0) < 0xE0) return {char32_t(b(0) & 0x1F) << 6 | (b(1) & 0x3F), 2};
  if (b(0) < 0xF0)
    return {char32_t(b(0) & 0x0F) << 12 | char32_t(b(1) & 0x3F) << 6 | (b(2) & 0x3F), 3};
  return {char32_t(b(0) & 0x07) << 18 | char32_t(b(1) & 0x3F) << 12 | char32_t(b(2) & 0x3F) << 6 |
              (b(3) & 0x3F),
          4};
}

bool espaco_unicode(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

bool utf8_valido(std::string_view texto) {
  std::size_t i = 0;
  while (i < texto.size()) {
    auto c = static_cast<unsigned char>(texto[i]);
    std::size_t n;
    char32_t minimo;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 2, minimo = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3, minimo = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4, minimo = 0x10000;
    } else {
      return false;
    }
    if (texto.size() - i < n) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(texto[i + k]) & 0xC0) != 0x80) return false;
    auto [ponto, tamanho] = decodificar(texto.substr(i));
    if (ponto < minimo || ponto > 0x10FFFF || (ponto >= 0xD800 && ponto <= 0xDFFF)) return false;
    i += tamanho;
  }
  return true;
}

std::string_view aparar(std::string_view texto) {
  while (!texto.empty()) {
    auto [ponto, tamanho] = decodificar(texto);
    if (!espaco_unicode(ponto)) break;
    texto.remove_prefix(tamanho);
  }
  while (!texto.empty()) {
    auto inicio = texto.size() - 1;
    while (inicio > 0 && (static_cast<unsigned char>(texto[inicio]) & 0xC0) == 0x80) --inicio;
    if (!espaco_unicode(decodificar(texto.substr(inicio)).first)) break;
    texto.remove_suffix(texto.size() - inicio);
  }
  return texto;
}

std::optional<plataforma::url::Url> ler_endpoint_substituto(
    const std::filesystem::path& diretorio_dados) {
  std::ifstream arquivo(diretorio_dados / ARQUIVO_ENDPOINT, std::ios::binary);
  if (!arquivo) return std::nullopt;
  std::string texto((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
  if (arquivo.bad() || !utf8_valido(texto)) return std::nullopt;
  auto url = plataforma::url::Url::parse(aparar(texto));
  if (!url) return std::nullopt;
  return std::move(*url);
}

}  // namespace substituto

void tarefa_atualizacao(plataforma::shell::ControleApp app) {
  namespace atu = plataforma::atualizador;
  auto construtor = atu::preparar_atualizador(app);
  if (auto dados = app.resolver_diretorio_dados()) {
    if (auto url = substituto::ler_endpoint_substituto(*dados)) {
      auto trocado = atu::trocar_endpoints(std::move(construtor), {std::move(*url)});
      if (!trocado) return;  // an override the plug-in refuses switches the check off
      construtor = std::move(*trocado);
    }
  }
  auto atualizador = atu::montar_atualizador(std::move(construtor));
  if (!atualizador) return;
  app.runtime().executar_bloqueante<bool>(
      [atualizador = std::move(*atualizador)]() {
        auto lancamento = atu::verificar_atualizacao(atualizador);
        if (!lancamento || !*lancamento) return false;
        return atu::baixar_e_instalar(atualizador, **lancamento).has_value();
      },
      [](std::expected<bool, plataforma::runtime::FalhaBloqueante>) {});
}

}  // namespace vantri::app
