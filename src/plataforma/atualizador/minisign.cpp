// Minisign formats and verification on libsodium. The file is hashed in fixed-size blocks for the
// prehashed algorithm; the legacy one signs the whole file, so it is mapped rather than read.
#include "plataforma/atualizador/minisign.hpp"

#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vantri::plataforma::atualizador {

namespace {

// The untrusted prefix has no trailing space and is only matched. The trusted prefix includes the
// space because its length is cut off to get the comment text.
constexpr std::string_view kComentarioNaoConfiavel = "untrusted comment:";
constexpr std::string_view kComentarioConfiavel = "trusted comment: ";
// This is the read size of the hash loop, so memory stays the same whatever the file's size.
constexpr std::size_t kBloco = 64 * 1024;

// No prefix is added here. Callers prepend "public key: ", "signature: " and so on.
std::unexpected<ErroAtualizador> falha(std::string mensagem) {
  return std::unexpected(ErroAtualizador{std::move(mensagem)});
}

// Splits at '\n', dropping one '\r' before each break. A final break ends the last line.
std::vector<std::string_view> linhas(std::string_view texto) {
  std::vector<std::string_view> saida;
  while (!texto.empty()) {
    auto fim = texto.find('\n');
    auto linha = texto.substr(0, fim);
    if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    saida.push_back(linha);
    if (fim == std::string_view::npos) break;
    texto.remove_prefix(fim + 1);
  }
  return saida;
}

// Decodes standard Base64 (with padding) that must hold exactly `tamanho` bytes.
std::expected<std::vector<std::uint8_t>, ErroAtualizador> base64_exato(std::string_view texto,
                                                                       std::size_t tamanho) {
  // The three spare bytes let slightly long input decode and then fail the `obtidos` check.
  // Anything longer overflows the buffer, so sodium_base642bin returns nonzero, which is also an
  // error.
  std::vector<std::uint8_t> saida(tamanho + 3);
  std::size_t obtidos = 0;
  const char* fim = nullptr;
  // With no ignore set, whitespace is refused. `fim` must reach the end, so trailing characters
  // are refused too. A 42-byte key is 56 Base64 characters, and a 74-byte signature is 100
  // characters with one '='.
  if (sodium_base642bin(saida.data(), saida.size(), texto.data(), texto.size(), nullptr, &obtidos,
                        &fim, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      fim != texto.data() + texto.size() || obtidos != tamanho) {
    return falha("malformed Base64 or wrong length");
  }
  saida.resize(tamanho);
  return saida;
}

std::expected<std::string, ErroAtualizador> base64_texto(std::string_view texto) {
  // Every 4 characters decode to at most 3 bytes. The extra 3 cover input not a multiple of 4; for
  // example, 8 characters get a 9-byte buffer.
  std::string saida(texto.size() / 4 * 3 + 3, '\0');
  std::size_t obtidos = 0;
  const char* fim = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(saida.data()), saida.size(), texto.data(),
                        texto.size(), nullptr, &obtidos, &fim,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      fim != texto.data() + texto.size()) {
    return falha("malformed Base64");
  }
  saida.resize(obtidos);
  return saida;
}

// Blank lines after the format's last line pass, such as a final newline's empty line, but any
// other text there is refused.
bool so_linhas_vazias(const std::vector<std::string_view>& ls, std::size_t desde) {
  for (auto i = desde; i < ls.size(); ++i)
    if (!ls[i].empty()) return false;
  return true;
}

std::expected<void, ErroAtualizador> iniciar_sodium() {
  // sodium_init returns 1 when already started, so calling it from every public entry is harmless
  // and no call order is required.
  if (sodium_init() < 0) return falha("libsodium could not start");
  return {};
}

std::expected<void, ErroAtualizador> verificar_prehash(int fd, const ChavePublica& chave,
                                                       const Assinatura& assinatura) {
  crypto_generichash_state estado;
  // This is unkeyed BLAKE2b with the 64-byte output the prehash algorithm signs.
  if (crypto_generichash_init(&estado, nullptr, 0, crypto_generichash_BYTES_MAX) != 0)
    return falha("hash init failed");
  std::vector<unsigned char> bloco(kBloco);
  off_t posicao = 0;
  for (;;) {
    // pread reads at an explicit position, so hashing starts at byte 0 whatever offset the
    // descriptor was left at.
    auto lidos = ::pread(fd, bloco.data(), bloco.size(), posicao);
    // An interrupted read is retried at the same position.
    if (lidos < 0 && errno == EINTR) continue;
    if (lidos < 0) return falha("cannot read the downloaded file");
    // A zero-length read marks the end of the file. The digest covers every byte up to it.
    if (lidos == 0) break;
    crypto_generichash_update(&estado, bloco.data(), static_cast<std::size_t>(lidos));
    posicao += lidos;
  }
  std::array<unsigned char, crypto_generichash_BYTES_MAX> resumo{};
  crypto_generichash_final(&estado, resumo.data(), resumo.size());
  // Ed25519 here checks the 64-byte digest, not the file's bytes.
  if (crypto_sign_verify_detached(assinatura.assinatura.data(), resumo.data(), resumo.size(),
                                  chave.chave.data()) != 0) {
    return falha("signature verification failed");
  }
  return {};
}

std::expected<void, ErroAtualizador> verificar_legado(int fd, const ChavePublica& chave,
                                                      const Assinatura& assinatura) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return falha("cannot stat the downloaded file");
  auto tamanho = static_cast<std::size_t>(st.st_size);
  const unsigned char* dados = reinterpret_cast<const unsigned char*>("");
  void* mapa = MAP_FAILED;
  // mmap refuses a zero length, so an empty file skips the mapping and is verified as zero bytes.
  if (tamanho > 0) {
    mapa = ::mmap(nullptr, tamanho, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapa == MAP_FAILED) return falha("cannot map the downloaded file");
    dados = static_cast<const unsigned char*>(mapa);
  }
  auto ok = crypto_sign_verify_detached(assinatura.assinatura.data(), dados, tamanho,
                                        chave.chave.data()) == 0;
  // The mapping is released before `ok` is acted on, so both outcomes unmap it.
  if (mapa != MAP_FAILED) ::munmap(mapa, tamanho);
  if (!ok) return falha("signature verification failed");
  return {};
}

}  // namespace

std::expected<ChavePublica, ErroAtualizador> ler_arquivo_chave_publica(std::string_view texto) {
  if (auto ok = iniciar_sodium(); !ok) return std::unexpected(ok.error());
  auto ls = linhas(texto);
  if (ls.size() < 2 || !ls[0].starts_with(kComentarioNaoConfiavel) || !so_linhas_vazias(ls, 2))
    return falha("not a minisign public-key file");
  // The 42 bytes are a 2-byte algorithm tag, an 8-byte key id and a 32-byte Ed25519 key. Only "Ed"
  // is accepted for keys.
  auto bruto = base64_exato(ls[1], 2 + 8 + 32);
  if (!bruto) return falha("public key: " + bruto.error().mensagem);
  if ((*bruto)[0] != 'E' || (*bruto)[1] != 'd') return falha("public key: unknown algorithm");
  ChavePublica chave;
  std::copy_n(bruto->begin() + 2, 8, chave.id.begin());
  std::copy_n(bruto->begin() + 10, 32, chave.chave.begin());
  return chave;
}

std::expected<ChavePublica, ErroAtualizador> ler_chave_publica_base64(std::string_view base64) {
  if (auto ok = iniciar_sodium(); !ok) return std::unexpected(ok.error());
  // The configured value is the whole key file in Base64. Once decoded, it goes through the same
  // checks as a file.
  auto texto = base64_texto(base64);
  if (!texto) return falha("public key: " + texto.error().mensagem);
  return ler_arquivo_chave_publica(*texto);
}

std::expected<Assinatura, ErroAtualizador> ler_arquivo_assinatura(std::string_view texto) {
  if (auto ok = iniciar_sodium(); !ok) return std::unexpected(ok.error());
  auto ls = linhas(texto);
  // The four lines are: untrusted comment, signature, trusted comment, and global signature.
  if (ls.size() < 4 || !ls[0].starts_with(kComentarioNaoConfiavel) ||
      !ls[2].starts_with(kComentarioConfiavel) || !so_linhas_vazias(ls, 4)) {
    return falha("not a minisign signature file");
  }
  // The 74 bytes are a 2-byte algorithm tag, an 8-byte key id and a 64-byte signature.
  auto bruto = base64_exato(ls[1], 2 + 8 + 64);
  if (!bruto) return falha("signature: " + bruto.error().mensagem);
  Assinatura assinatura;
  if ((*bruto)[0] == 'E' && (*bruto)[1] == 'D') {
    assinatura.algoritmo = AlgoritmoAssinatura::prehash;
  } else if ((*bruto)[0] == 'E' && (*bruto)[1] == 'd') {
    assinatura.algoritmo = AlgoritmoAssinatura::legado;
  } else {
    return falha("signature: unknown algorithm");
  }
  std::copy_n(bruto->begin() + 2, 8, assinatura.id.begin());
  std::copy_n(bruto->begin() + 10, 64, assinatura.assinatura.begin());
  // The comment text is kept byte for byte, because the global signature covers exactly these
  // bytes.
  assinatura.comentario_confiavel = std::string(ls[2].substr(kComentarioConfiavel.size()));
  auto global = base64_exato(ls[3], 64);
  if (!global) return falha("global signature: " + global.error().mensagem);
  std::copy_n(global->begin(), 64, assinatura.assinatura_global.begin());
  return assinatura;
}

std::expected<Assinatura, ErroAtualizador> ler_assinatura_lancamento(std::string_view valor) {
  // A value that begins with the untrusted comment is the file text itself. Anything else is
  // decoded as Base64 of that text.
  if (valor.starts_with(kComentarioNaoConfiavel)) return ler_arquivo_assinatura(valor);
  if (auto ok = iniciar_sodium(); !ok) return std::unexpected(ok.error());
  auto texto = base64_texto(valor);
  if (!texto) return falha("signature: " + texto.error().mensagem);
  return ler_arquivo_assinatura(*texto);
}

std::expected<void, ErroAtualizador> verificar_arquivo(int fd, const ChavePublica& chave,
                                                       const Assinatura& assinatura) {
  if (auto ok = iniciar_sodium(); !ok) return ok;
  // Comparing key ids before any cryptography gives a clearer error when the wrong key is
  // configured.
  if (assinatura.id != chave.id) return falha("the signature was made with another key");
  // The global signature's message is the 64 signature bytes followed by the comment's bytes. This
  // ties the trusted comment to this particular signature.
  std::vector<unsigned char> global(assinatura.assinatura.begin(), assinatura.assinatura.end());
  global.insert(global.end(), assinatura.comentario_confiavel.begin(),
                assinatura.comentario_confiavel.end());
  if (crypto_sign_verify_detached(assinatura.assinatura_global.data(), global.data(), global.size(),
                                  chave.chave.data()) != 0) {
    return falha("the trusted comment's signature does not verify");
  }
  // The global signature is checked first, so a changed trusted comment fails before the file is
  // read.
  return assinatura.algoritmo == AlgoritmoAssinatura::prehash
             ? verificar_prehash(fd, chave, assinatura)
             : verificar_legado(fd, chave, assinatura);
}

}  // namespace vantri::plataforma::atualizador
