// The state files' directory and the reading and writing of one state file (an opaque digest of
// the enrolled fingers, not a secret).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "cofre_bio/credencial.hpp"

namespace vantri::cofre_bio {

namespace {

// Owns one file descriptor.
class Descritor {
 public:
  explicit Descritor(int fd) : fd_(fd) {}
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  ~Descritor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valido() const { return fd_ >= 0; }

 private:
  int fd_;
};

std::optional<std::filesystem::path> caminho_do_ambiente(const char* nome) {
  const char* valor = std::getenv(nome);
  if (valor == nullptr || *valor == '\0') return std::nullopt;
  return std::filesystem::path(valor);
}

}  // namespace

std::filesystem::path diretorio_temporario() {
  if (auto tmpdir = caminho_do_ambiente("TMPDIR")) return *tmpdir;
  if (auto usuario = caminho_do_ambiente("XDG_RUNTIME_DIR"); usuario && usuario->is_absolute()) {
    return *usuario;
  }
  return "/tmp";
}

std::filesystem::path diretorio_dados_app(const plataforma::shell::ControleApp& app) {
  if (auto dados = app.resolver_diretorio_dados()) return *dados;
  return diretorio_temporario();
}

std::optional<std::vector<std::uint8_t>> ler_estado(const std::filesystem::path& caminho) {
  Descritor fd(::open(caminho.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valido()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t bloco[4096];
  for (;;) {
    ssize_t lidos = ::read(fd.get(), bloco, sizeof bloco);
    if (lidos < 0 && errno == EINTR) continue;
    if (lidos < 0) return std::nullopt;
    if (lidos == 0) return bytes;
    bytes.insert(bytes.end(), bloco, bloco + lidos);
  }
}

bool escrever_estado(const std::filesystem::path& caminho, std::span<const std::uint8_t> estado) {
  std::error_code erro;
  // 0777 before the umask, like every directory the program makes.
  std::filesystem::create_directories(caminho.parent_path(), erro);
  if (erro) return false;
  // 0666 before the umask. O_NOFOLLOW: when the directory lies in a shared temporary directory,
  // a link planted there must not redirect the write.
  Descritor fd(
      ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd.valido()) return false;
  std::size_t escritos = 0;
  while (escritos < estado.size()) {
    ssize_t n = ::write(fd.get(), estado.data() + escritos, estado.size() - escritos);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    escritos += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace vantri::cofre_bio
