// Installs one release archive over a bundle and exits: the process the interruption test kills.
// Usage: instalar_arquivo ARCHIVE BUNDLE
#include <fcntl.h>

#include <cstdio>

#include "plataforma/atualizador/instalacao.hpp"

int main(int argc, char** argv) {
  using namespace vantri::plataforma::atualizador;
  if (argc != 3) return 2;
  Descritor fd(::open(argv[1], O_RDONLY | O_CLOEXEC));
  if (!fd) return 2;
  auto r = instalar_lancamento(fd.get(), argv[2], {});
  if (!r) std::fprintf(stderr, "%s\n", r.error().mensagem.c_str());
  return r ? 0 : 1;
}
