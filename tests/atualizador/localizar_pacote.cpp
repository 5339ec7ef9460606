// Prints the bundle of the running program, or "none": the bundle test copies this program into
// bundle-shaped directories and runs it from there.
#include <cstdio>

#include "plataforma/atualizador/pacote.hpp"

int main() {
  auto pacote = vantri::plataforma::atualizador::localizar_pacote_em_execucao();
  std::printf("%s", pacote ? pacote->c_str() : "none");
  return 0;
}
