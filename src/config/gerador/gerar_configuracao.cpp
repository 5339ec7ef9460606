// Build tool: reads and checks the configuration directory and writes the generated tables.
// Usage: gerar_configuracao CONFIG_DIR SERVICE_DOMAIN UPDATE_KEY OUTPUT_HEADER
// Any fault in the files stops the build with a message naming the file and the place.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "config/gerador/emitir_tabelas.hpp"
#include "config/gerador/ler_aplicacao.hpp"

int main(int argc, char** argv) {
  using namespace vantri::config::gerador;
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s CONFIG_DIR SERVICE_DOMAIN UPDATE_KEY OUTPUT_HEADER\n", argv[0]);
    return 2;
  }
  const auto app = ler_aplicacao(Entradas{argv[1], argv[2], argv[3]});
  if (!app) {
    std::fprintf(stderr, "configuration error: %s\n", app.error().c_str());
    return 1;
  }
  const auto texto = emitir_tabelas(*app);
  // Rewrite only on change, so an unchanged configuration rebuilds nothing.
  std::ifstream antigo(argv[4], std::ios::binary);
  std::stringstream atual;
  atual << antigo.rdbuf();
  if (antigo && atual.str() == texto) return 0;
  std::ofstream saida(argv[4], std::ios::binary | std::ios::trunc);
  saida << texto;
  if (!saida.flush()) {
    std::fprintf(stderr, "cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
