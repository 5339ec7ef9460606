// Release extraction on libarchive. Its SECURE_* flags stop ".." and writing through links; what
// they miss (absolute names once the destination is prefixed, absolute or climbing link targets,
// special files, set-id bits, bombs) is checked here before each entry is written.
#include "plataforma/atualizador/extracao.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantri::plataforma::atualizador {

namespace {

std::unexpected<ErroAtualizador> falha(std::string mensagem) {
  return std::unexpected(ErroAtualizador{"release archive: " + std::move(mensagem)});
}

struct LiberaLeitura {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct LiberaEscrita {
  void operator()(archive* a) const { archive_write_free(a); }
};

std::vector<std::string_view> componentes(std::string_view caminho) {
  std::vector<std::string_view> saida;
  while (!caminho.empty()) {
    auto barra = caminho.find('/');
    auto parte = caminho.substr(0, barra);
    if (!parte.empty() && parte != ".") saida.push_back(parte);
    if (barra == std::string_view::npos) break;
    caminho.remove_prefix(barra + 1);
  }
  return saida;
}

// An entry's name relative to the bundle root, without "." or empty components; nothing when it
// is absolute or climbs with "..". The root itself comes back as "".
std::optional<std::string> caminho_relativo(std::string_view nome) {
  if (nome.starts_with('/')) return std::nullopt;
  std::string saida;
  for (auto parte : componentes(nome)) {
    if (parte == "..") return std::nullopt;
    if (!saida.empty()) saida += '/';
    saida += parte;
  }
  return saida;
}

// A symbolic link at `caminho` (relative to the root) may point at `alvo` when the target is
// relative, its ".." components all come first and climb no higher than the link's directory.
// Every link passing this rule resolves inside the tree, so chains of them do too: the parents of
// each entry are real directories (libarchive refuses to write through links), leading ".." climbs
// real directories, and the rest of the target only descends or follows another such link.
bool alvo_link_seguro(std::string_view caminho, std::string_view alvo) {
  if (alvo.empty() || alvo.starts_with('/')) return false;
  auto profundidade = componentes(caminho).size() - 1;
  std::size_t subidas = 0;
  bool descendo = false;
  for (auto parte : componentes(alvo)) {
    if (parte == "..") {
      if (descendo) return false;
      ++subidas;
    } else {
      descendo = true;
    }
  }
  return subidas <= profundidade;
}

std::expected<void, ErroAtualizador> copiar_dados(archive* leitura, archive* escrita,
                                                  std::uint64_t& total,
                                                  const LimitesExtracao& limites) {
  for (;;) {
    const void* bloco = nullptr;
    std::size_t tamanho = 0;
    la_int64_t deslocamento = 0;
    auto r = archive_read_data_block(leitura, &bloco, &tamanho, &deslocamento);
    if (r == ARCHIVE_EOF) return {};
    if (r != ARCHIVE_OK)
      return falha(archive_error_string(leitura) ? archive_error_string(leitura) : "corrupt data");
    total += tamanho;
    if (total > limites.maximo_bytes || deslocamento < 0 ||
        static_cast<std::uint64_t>(deslocamento) + tamanho > limites.maximo_bytes) {
      return falha("contents larger than allowed");
    }
    if (archive_write_data_block(escrita, bloco, tamanho, deslocamento) != ARCHIVE_OK)
      return falha("cannot write a file");
  }
}

}  // namespace

std::expected<void, ErroAtualizador> extrair_lancamento(int fd,
                                                        const std::filesystem::path& destino,
                                                        const LimitesExtracao& limites) {
  std::error_code erro;
  // Entries are written under the destination's real path (libarchive refuses one reached
  // through a link), so libarchive's own check against absolute names cannot be used:
  // caminho_relativo below refuses them instead.
  auto raiz = std::filesystem::canonical(destino, erro);
  if (erro) return falha("no destination directory");
  if (::lseek(fd, 0, SEEK_SET) != 0) return falha("cannot rewind the downloaded file");

  std::unique_ptr<archive, LiberaLeitura> leitura(archive_read_new());
  std::unique_ptr<archive, LiberaEscrita> escrita(archive_write_disk_new());
  if (!leitura || !escrita) return falha("out of memory");
  archive_read_support_filter_gzip(leitura.get());
  archive_read_support_format_tar(leitura.get());
  archive_write_disk_set_options(
      escrita.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_NO_OVERWRITE |
                         ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  if (archive_read_open_fd(leitura.get(), fd, 64 * 1024) != ARCHIVE_OK)
    return falha("not a .tar.gz");

  std::set<std::string> arquivos;  // regular files written so far: the only hard-link targets
  std::uint64_t entradas = 0, total = 0;
  for (;;) {
    archive_entry* entrada = nullptr;
    auto r = archive_read_next_header(leitura.get(), &entrada);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return falha("corrupt or truncated");
    if (++entradas > limites.maximo_entradas) return falha("too many entries");

    const char* nome = archive_entry_pathname(entrada);
    auto caminho = nome ? caminho_relativo(nome) : std::nullopt;
    if (!caminho) return falha("an entry's name leaves the bundle");
    if (caminho->empty()) continue;  // the root directory itself: it exists already

    auto modo = archive_entry_mode(entrada);
    if (modo & (S_ISUID | S_ISGID)) return falha("an entry has a set-id bit");
    const char* alvo_rigido = archive_entry_hardlink(entrada);
    auto tipo = archive_entry_filetype(entrada);
    if (alvo_rigido) {
      auto alvo = caminho_relativo(alvo_rigido);
      if (!alvo || !arquivos.contains(*alvo)) return falha("a hard link to a file not in it");
      archive_entry_set_hardlink(entrada, (raiz / *alvo).c_str());
    } else if (tipo == AE_IFLNK) {
      const char* alvo = archive_entry_symlink(entrada);
      if (!alvo || !alvo_link_seguro(*caminho, alvo)) return falha("a link leaves the bundle");
    } else if (tipo == AE_IFREG) {
      arquivos.insert(*caminho);
    } else if (tipo != AE_IFDIR) {
      return falha("a device, FIFO or socket entry");
    }

    archive_entry_set_pathname(entrada, (raiz / *caminho).c_str());
    if (archive_write_header(escrita.get(), entrada) != ARCHIVE_OK)
      return falha(archive_error_string(escrita.get()) ? archive_error_string(escrita.get())
                                                       : "cannot create an entry");
    if (!alvo_rigido && tipo == AE_IFREG) {
      if (auto ok = copiar_dados(leitura.get(), escrita.get(), total, limites); !ok) return ok;
    }
    if (archive_write_finish_entry(escrita.get()) != ARCHIVE_OK)
      return falha("cannot finish an entry");
  }
  if (archive_write_close(escrita.get()) != ARCHIVE_OK) return falha("cannot finish extraction");
  return {};
}

}  // namespace vantri::plataforma::atualizador
