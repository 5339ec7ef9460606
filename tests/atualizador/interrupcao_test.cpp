// An install killed at any moment leaves either the old bundle whole or the new one whole, never a
// mix; the next install clears what the killed one left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "atualizador/apoio.hpp"

namespace vantri::teste {
namespace {

fs::path instalador() {
  return fs::path(std::getenv("VANTRI_BINARY_DIR")) / "tests/atualizador/instalar_arquivo";
}

pid_t iniciar(const fs::path& arquivo, const fs::path& pacote) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(instalador().c_str(), "instalar_arquivo", arquivo.c_str(), pacote.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

TEST(Interrupcao, KillAtAnyPointLeavesOneWholeBundle) {
  DiretorioTemporario dir;
  auto arquivo = dir.caminho() / "grande.tar.gz";
  // Enough data that extraction takes a while; random so gzip cannot shrink it.
  auto entradas = entradas_pacote("new");
  for (int i = 0; i < 40; ++i)
    entradas.push_back({{"nome", "lib/parte" + std::to_string(i)}, {"aleatorio", 1 << 20}});
  fazer_tar(arquivo, entradas);
  auto pacote = dir.caminho() / "raiz" / "vantri";

  // The new bundle, as a completed install leaves it.
  criar_pacote(pacote, "old");
  auto original = retrato(pacote);
  int status = 0;
  ::waitpid(iniciar(arquivo, pacote), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto novo = retrato(pacote);
  ASSERT_NE(novo, original);

  int interrompidos = 0;
  for (int atraso_ms : {0, 1, 3, 10, 30, 60, 100, 150, 200, 300, 500}) {
    fs::remove_all(pacote);
    criar_pacote(pacote, "old");
    pid_t pid = iniciar(arquivo, pacote);
    std::this_thread::sleep_for(std::chrono::milliseconds(atraso_ms));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    auto depois = retrato(pacote);
    EXPECT_TRUE(depois == original || depois == novo) << "killed after " << atraso_ms << " ms";
    if (WIFSIGNALED(status) && depois == original) ++interrompidos;
  }
  EXPECT_GT(interrompidos, 0) << "no kill landed before the exchange";

  // A later install finishes the job and clears the leftovers.
  fs::remove_all(pacote);
  criar_pacote(pacote, "old");
  ::waitpid(iniciar(arquivo, pacote), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(retrato(pacote), novo);
  EXPECT_EQ(retrato(pacote.parent_path()).size(), novo.size() + 1);
}

}  // namespace
}  // namespace vantri::teste
