// Installation by directory exchange (renameat2 RENAME_EXCHANGE) on the bundle's filesystem.
#include "plataforma/atualizador/instalacao.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "plataforma/atualizador/pacote.hpp"

namespace vantri::plataforma::atualizador {

namespace {

// Every error from this file starts with "install: ", so a caller's message shows which stage
// failed.
std::unexpected<ErroAtualizador> falha(std::string mensagem) {
  return std::unexpected(ErroAtualizador{"install: " + std::move(mensagem)});
}

// For a bundle at /opt/vantri the prefix is ".vantri.atualizacao-". The prefix is hidden and tied
// to the bundle's own name, so remover_restos matches only this bundle's temporary siblings.
std::string prefixo_temporario(const std::filesystem::path& pacote) {
  return "." + pacote.filename().string() + ".atualizacao-";
}

// Removes sibling directories left by an install that never finished.
void remover_restos(const std::filesystem::path& pacote) {
  // Errors are ignored. A leftover that cannot be listed or deleted does not stop the install,
  // which still gets a fresh name from mkdtemp.
  std::error_code erro;
  auto prefixo = prefixo_temporario(pacote);
  for (const auto& item : std::filesystem::directory_iterator(pacote.parent_path(), erro)) {
    // This runs only while instalar_lancamento holds the parent directory's lock, so another
    // install going through that function cannot own a matching directory at this point.
    if (item.path().filename().string().starts_with(prefixo))
      std::filesystem::remove_all(item.path(), erro);
  }
}

// Removes a directory tree when the install ends, unless released.
class DiretorioProvisorio {
 public:
  explicit DiretorioProvisorio(std::filesystem::path caminho) : caminho_(std::move(caminho)) {}
  DiretorioProvisorio(const DiretorioProvisorio&) = delete;
  DiretorioProvisorio& operator=(const DiretorioProvisorio&) = delete;
  // This runs on every return from instalar_lancamento, success included. After the exchange the
  // path names the old bundle, so the same removal cleans up both outcomes. A destructor cannot
  // report an error, so any error is dropped.
  ~DiretorioProvisorio() {
    std::error_code erro;
    std::filesystem::remove_all(caminho_, erro);
  }
  const std::filesystem::path& caminho() const { return caminho_; }

 private:
  std::filesystem::path caminho_;
};

}  // namespace

std::expected<Descritor, ErroAtualizador> criar_arquivo_anonimo(
    const std::filesystem::path& diretorio) {
  // O_TMPFILE gives an unnamed inode in `diretorio`, so the download never shows in a listing and
  // disappears on close.
  Descritor fd(::open(diretorio.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd) return fd;
  // Filesystems without O_TMPFILE: a named file, unlinked at once.
  std::string modelo = (diretorio / ".vantri-download-XXXXXX").string();
  // mkostemp rewrites the XXXXXX in `modelo` in place and creates the file with mode 0600. The
  // unlink below uses that rewritten name.
  Descritor nomeado(::mkostemp(modelo.data(), O_CLOEXEC));
  if (!nomeado) return falha("cannot create a temporary file");
  ::unlink(modelo.c_str());
  return nomeado;
}

bool pode_instalar_em(const std::filesystem::path& pacote) {
  // Creating and renaming entries needs both write and search permission on the parent. access
  // checks them with the process's real user and group IDs.
  return ::access(pacote.parent_path().c_str(), W_OK | X_OK) == 0;
}

std::expected<void, ErroAtualizador> instalar_lancamento(int fd,
                                                         const std::filesystem::path& pacote,
                                                         const LimitesExtracao& limites) {
  auto pai = pacote.parent_path();
  // This one descriptor serves as the lock target, the syncfs target and the directory for both
  // names in renameat2.
  Descritor dir_pai(::open(pai.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_pai) return falha("cannot open the bundle's parent directory");
  // LOCK_NB makes a second concurrent install fail at once instead of waiting. The lock is
  // released when dir_pai closes on any return.
  if (::flock(dir_pai.get(), LOCK_EX | LOCK_NB) != 0) return falha("another install is running");
  remover_restos(pacote);

  std::string modelo = (pai / (prefixo_temporario(pacote) + "XXXXXX")).string();
  // Creating the directory in the same parent keeps it on the bundle's filesystem, which renameat2
  // needs.
  if (!::mkdtemp(modelo.data())) return falha("cannot create a directory beside the bundle");
  DiretorioProvisorio novo(modelo);
  struct stat atual {};
  // mkdtemp creates the directory with mode 0700. This copies the current bundle's permission bits
  // onto it. If the bundle cannot be stat'ed, 0700 stays.
  if (::stat(pacote.c_str(), &atual) == 0) ::chmod(modelo.c_str(), atual.st_mode & 07777);

  // On any failure from here on, `novo`'s destructor removes the partly filled directory.
  if (auto ok = extrair_lancamento(fd, novo.caminho(), limites); !ok) return ok;
  // An archive whose files sit under an extra top-level folder fails this check and is never
  // swapped in.
  if (!eh_pacote(novo.caminho())) return falha("the archive does not hold a bundle");

  // The new files must be on disk before the exchange makes them the bundle.
  if (::syncfs(dir_pai.get()) != 0) return falha("cannot flush the new bundle");
  auto nome_novo = novo.caminho().filename();
  auto nome_pacote = pacote.filename();
  // RENAME_EXCHANGE swaps the two entries atomically and needs both to exist, so the bundle's path
  // always names a directory.
  if (::renameat2(dir_pai.get(), nome_novo.c_str(), dir_pai.get(), nome_pacote.c_str(),
                  RENAME_EXCHANGE) != 0) {
    // For example, EINVAL when the filesystem does not support the exchange flag.
    return falha(std::string("cannot exchange the bundle: ") + std::strerror(errno));
  }
  ::fsync(dir_pai.get());
  // `novo` now names the old bundle, and its destructor removes it.
  return {};
}

}  // namespace vantri::plataforma::atualizador
