// Finding and recognising the bundle.
#include "plataforma/atualizador/pacote.hpp"

#include <system_error>

namespace vantri::plataforma::atualizador {

bool eh_pacote(const std::filesystem::path& diretorio) {
  std::error_code erro;
  // symlink_status does not follow links, so a symlink at either path is not counted even when it
  // points to a regular file. A failed lookup yields a status that is not a regular file, which
  // makes the result false.
  return std::filesystem::is_regular_file(
             std::filesystem::symlink_status(diretorio / PROGRAMA_PACOTE, erro)) &&
         std::filesystem::is_regular_file(
             std::filesystem::symlink_status(diretorio / MARCADOR_PACOTE, erro));
}

std::expected<std::filesystem::path, ErroAtualizador> localizar_pacote_em_execucao() {
  std::error_code erro;
  // This is the program's resolved path; for example, /opt/vantri/bin/vantri gives the bundle
  // /opt/vantri.
  auto programa = std::filesystem::read_symlink("/proc/self/exe", erro);
  if (erro) return std::unexpected(ErroAtualizador{"cannot find the running program"});
  auto pacote = programa.parent_path().parent_path();
  // The program must sit directly in a "bin" directory of a bundle. A build tree without the
  // marker is refused.
  if (programa.parent_path().filename() != "bin" || !eh_pacote(pacote))
    return std::unexpected(ErroAtualizador{"the running program is not installed as a bundle"});
  return pacote;
}

}  // namespace vantri::plataforma::atualizador
