// Which directory counts as the running program's bundle: only a marked one, found from the
// program's own path.
#include <gtest/gtest.h>

#include <cstdio>

#include "atualizador/apoio.hpp"

namespace vantri::teste {
namespace {

std::string rodar(const fs::path& programa) {
  std::string saida;
  if (FILE* p = ::popen(citar(programa).c_str(), "r")) {
    char bloco[512];
    while (auto n = std::fread(bloco, 1, sizeof bloco, p)) saida.append(bloco, n);
    ::pclose(p);
  }
  return saida;
}

TEST(Pacote, OnlyAMarkedDirectoryAboveBinIsTheBundle) {
  DiretorioTemporario dir;
  auto original = fs::path(std::getenv("VANTRI_BINARY_DIR")) / "tests/atualizador/localizar_pacote";
  auto pacote = fs::canonical(dir.caminho()) / "opt" / "vantri";
  fs::create_directories(pacote / "bin");
  fs::copy_file(original, pacote / "bin/vantri");

  EXPECT_EQ(rodar(pacote / "bin/vantri"), "none") << "no marker";
  escrever_arquivo(pacote / "share/vantri/bundle", "");
  EXPECT_EQ(rodar(pacote / "bin/vantri"), pacote.string());
  EXPECT_EQ(rodar(original), "none") << "the build tree";

  // A program outside a bin folder is not in a bundle, even beside a marker.
  fs::create_directories(pacote / "libexec");
  fs::copy_file(original, pacote / "libexec/vantri");
  EXPECT_EQ(rodar(pacote / "libexec/vantri"), "none");
}

}  // namespace
}  // namespace vantri::teste
