// The shipped binary's start-up: without a display it says why and ends with status 101; with a
// display it opens its window "Vantri" and keeps running, whatever arguments it is given.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "shell/ambiente_grafico.hpp"

namespace vantri::testes {
namespace {

std::string binario() { return std::string(std::getenv("VANTRI_BINARY_DIR")) + "/src/vantri"; }

// Starts the binary with `argumentos` and `ambiente` (nothing else inherited); stderr on a pipe.
struct Processo {
  pid_t pid = -1;
  int erro = -1;
};

Processo iniciar(const std::vector<std::string>& argumentos,
                 const std::vector<std::string>& ambiente) {
  int canal[2];
  EXPECT_EQ(pipe(canal), 0);
  Processo p;
  p.pid = fork();
  if (p.pid == 0) {
    dup2(canal[1], STDERR_FILENO);
    close(canal[0]);
    std::vector<char*> argv, envp;
    std::string caminho = binario();
    argv.push_back(caminho.data());
    for (auto a : argumentos) argv.push_back(strdup(a.c_str()));
    argv.push_back(nullptr);
    for (auto e : ambiente) envp.push_back(strdup(e.c_str()));
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(canal[1]);
  p.erro = canal[0];
  return p;
}

std::string ler_tudo(int fd) {
  std::string texto;
  std::array<char, 4096> bloco;
  for (ssize_t n; (n = read(fd, bloco.data(), bloco.size())) > 0;) texto.append(bloco.data(), n);
  close(fd);
  return texto;
}

// Top-level windows titled "Vantri" on the display.
int contar_janelas(const std::string& tela) {
  int janelas = 0;
  std::string comando = "xwininfo -display " + tela + " -root -children 2>/dev/null";
  if (FILE* saida = popen(comando.c_str(), "r")) {
    char linha[1024];
    while (fgets(linha, sizeof linha, saida) != nullptr) {
      if (std::string(linha).find("\"Vantri\"") != std::string::npos) ++janelas;
    }
    pclose(saida);
  }
  return janelas;
}

TEST(Binario, SemTelaTerminaCom101EMensagemPropria) {
  for (const auto& argumentos : {std::vector<std::string>{}, {"--help", "--display=:1"}}) {
    auto p = iniciar(argumentos, {"PATH=/usr/bin:/bin", "HOME=/tmp"});
    const std::string erro = ler_tudo(p.erro);
    int status = 0;
    waitpid(p.pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 101);
    EXPECT_TRUE(erro.starts_with("erro ao subir o Vantri: ")) << erro;
  }
}

TEST(Binario, ComTelaAbreAJanelaEIgnoraArgumentos) {
  AmbienteGrafico ambiente;
  std::vector<std::string> env;
  for (const char* nome :
       {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
        "XDG_RUNTIME_DIR", "HOME", "GTK_A11Y", "NO_AT_BRIDGE"}) {
    env.push_back(std::string(nome) + "=" + std::getenv(nome));
  }
  env.push_back("PATH=/usr/bin:/bin");
  auto p = iniciar({"--help", "--version", "https://exemplo.com/"}, env);

  // The window appears under its title; the process is still running.
  bool achou = false;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!achou && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    achou = contar_janelas(ambiente.tela()) > 0;
    if (waitpid(p.pid, nullptr, WNOHANG) == p.pid) break;
  }
  EXPECT_TRUE(achou);
  EXPECT_EQ(kill(p.pid, 0), 0) << "the program ended";

  const int antes = contar_janelas(ambiente.tela());
  // A second launch hands over to the running one and ends: no new window, one process.
  auto segunda = iniciar({}, env);
  int status = -1;
  const auto limite_segunda = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (waitpid(segunda.pid, &status, WNOHANG) == 0 &&
         std::chrono::steady_clock::now() < limite_segunda) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  close(segunda.erro);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(contar_janelas(ambiente.tela()), antes);
  EXPECT_EQ(kill(p.pid, 0), 0) << "the first program ended";
  kill(p.pid, SIGTERM);
  waitpid(p.pid, nullptr, 0);
  close(p.erro);
}

}  // namespace
}  // namespace vantri::testes
