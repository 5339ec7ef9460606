// Where a download is saved: a safe file name in the Downloads folder that no existing file has.
#include "plataforma/shell/destino_download.hpp"

#include <cstdint>
#include <optional>
#include <system_error>

namespace vantri::plataforma::shell {

namespace {

constexpr std::size_t LIMITE_BYTES_EXTENSAO = 32;
constexpr int MAXIMO_TENTATIVAS = 10000;

// Decodes one UTF-8 scalar at `texto[pos]`; nullopt for a malformed, overlong or surrogate
// sequence. `tamanho` receives its length in bytes.
std::optional<char32_t> decodificar(std::string_view texto, std::size_t pos, std::size_t& tamanho) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(texto[pos + i]); };
  const std::uint8_t b0 = byte(0);
  std::size_t n = 0;
  char32_t valor = 0, minimo = 0;
  if (b0 < 0x80) {
    tamanho = 1;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    n = 2, valor = b0 & 0x1F, minimo = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, valor = b0 & 0x0F, minimo = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, valor = b0 & 0x07, minimo = 0x10000;
  } else {
    return std::nullopt;
  }
  if (pos + n > texto.size()) return std::nullopt;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    valor = (valor << 6) | (byte(i) & 0x3F);
  }
  if (valor < minimo || valor > 0x10FFFF || (valor >= 0xD800 && valor <= 0xDFFF)) {
    return std::nullopt;
  }
  tamanho = n;
  return valor;
}

bool controle(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Marks that reorder how a name is displayed ("fdp.exe" shown as "exe.pdf"), dropped outright.
bool marca_bidirecional(char32_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x061C;
}

std::string_view aparar(std::string_view texto) {
  // Leading dots would hide the file or name "." or ".."; white space at either end is invisible.
  while (!texto.empty() && (texto.front() == ' ' || texto.front() == '.')) texto.remove_prefix(1);
  while (!texto.empty() && texto.back() == ' ') texto.remove_suffix(1);
  return texto;
}

// Cuts `texto` to at most `limite` bytes without splitting a UTF-8 sequence.
std::string_view cortar(std::string_view texto, std::size_t limite) {
  if (texto.size() <= limite) return texto;
  std::size_t fim = limite;
  while (fim > 0 && (static_cast<std::uint8_t>(texto[fim]) & 0xC0) == 0x80) --fim;
  return texto.substr(0, fim);
}

bool termina_com_tar(std::string_view raiz) {
  if (raiz.size() < 4) return false;
  auto fim = raiz.substr(raiz.size() - 4);
  return fim[0] == '.' && (fim[1] | 0x20) == 't' && (fim[2] | 0x20) == 'a' &&
         (fim[3] | 0x20) == 'r';
}

struct NomePartido {
  std::string raiz;
  std::string extensao;  // with its dot, or empty
};

// Splits off the extension ("a.pdf" -> "a" + ".pdf"; "a.tar.gz" keeps ".tar.gz" whole).
NomePartido partir(std::string_view nome) {
  auto ponto = nome.rfind('.');
  if (ponto == std::string_view::npos || ponto == 0 ||
      nome.size() - ponto > LIMITE_BYTES_EXTENSAO) {
    return {std::string(nome), {}};
  }
  auto raiz = nome.substr(0, ponto);
  if (termina_com_tar(raiz) && raiz.size() > 4) ponto -= 4;
  return {std::string(nome.substr(0, ponto)), std::string(nome.substr(ponto))};
}

// Whether nothing at all (not even a dangling link) has the name `caminho`.
std::expected<bool, std::string> livre(const std::filesystem::path& caminho) {
  std::error_code erro;
  auto estado = std::filesystem::symlink_status(caminho, erro);
  if (estado.type() == std::filesystem::file_type::not_found) return true;
  if (erro)
    return std::unexpected("não foi possível examinar " + caminho.string() + ": " + erro.message());
  return false;
}

}  // namespace

std::string nome_download_seguro(std::string_view nome_sugerido) {
  std::string limpo;
  limpo.reserve(nome_sugerido.size());
  for (std::size_t pos = 0; pos < nome_sugerido.size();) {
    std::size_t tamanho = 1;
    auto c = decodificar(nome_sugerido, pos, tamanho);
    if (!c || controle(*c) || *c == '/' || *c == '\\') {
      limpo += '_';
    } else if (!marca_bidirecional(*c)) {
      limpo.append(nome_sugerido.substr(pos, tamanho));
    }
    pos += tamanho;
  }
  auto nome = aparar(limpo);
  if (nome.empty()) return std::string(NOME_DOWNLOAD_PADRAO);
  if (nome.size() <= LIMITE_BYTES_NOME_DOWNLOAD) return std::string(nome);
  auto partes = partir(nome);
  auto raiz = cortar(partes.raiz, LIMITE_BYTES_NOME_DOWNLOAD - partes.extensao.size());
  // The cut may end on a space; the name is trimmed again so that it reads as it is stored.
  auto cortado = std::string(raiz) + partes.extensao;
  auto final = aparar(cortado);
  return final.empty() ? std::string(NOME_DOWNLOAD_PADRAO) : std::string(final);
}

std::expected<std::filesystem::path, std::string> propor_destino_download(
    const std::filesystem::path& pasta_downloads, std::string_view nome_sugerido) {
  std::error_code erro;
  auto pasta = std::filesystem::absolute(pasta_downloads, erro);
  if (erro) return std::unexpected("pasta de downloads inválida: " + erro.message());
  std::filesystem::create_directories(pasta, erro);
  if (erro || !std::filesystem::is_directory(pasta, erro)) {
    return std::unexpected("não foi possível usar a pasta de downloads " + pasta.string());
  }

  const auto nome = nome_download_seguro(nome_sugerido);
  const auto partes = partir(nome);
  for (int n = 0; n < MAXIMO_TENTATIVAS; ++n) {
    auto candidato = n == 0
                         ? pasta / nome
                         : pasta / (partes.raiz + " (" + std::to_string(n) + ")" + partes.extensao);
    auto disponivel = livre(candidato);
    if (!disponivel) return std::unexpected(disponivel.error());
    if (*disponivel) return candidato;
  }
  return std::unexpected("nenhum nome livre para " + nome + " em " + pasta.string());
}

}  // namespace vantri::plataforma::shell
