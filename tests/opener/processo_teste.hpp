// Child processes for integration tests: started with posix_spawn, read line by line from their
// standard output, and ended (SIGTERM, then reaped) when their owner goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace vantri::teste {

class Processo {
 public:
  explicit Processo(std::vector<std::string> argumentos) {
    int canos[2];
    if (::pipe2(canos, O_CLOEXEC) != 0) throw std::runtime_error("pipe falhou");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, canos[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (auto& a : argumentos) argv.push_back(a.data());
    argv.push_back(nullptr);
    int erro = ::posix_spawnp(&pid_, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    ::close(canos[1]);
    saida_ = canos[0];
    if (erro != 0) {
      ::close(saida_);
      throw std::runtime_error("não foi possível iniciar " + argumentos[0]);
    }
  }
  ~Processo() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(saida_);
  }
  Processo(const Processo&) = delete;
  Processo& operator=(const Processo&) = delete;

  // The next line the child writes, without its newline; nullopt on end of output or time-out.
  std::optional<std::string> ler_linha(
      std::chrono::milliseconds espera = std::chrono::seconds(10)) {
    auto limite = std::chrono::steady_clock::now() + espera;
    for (;;) {
      if (auto fim = lido_.find('\n'); fim != std::string::npos) {
        auto linha = lido_.substr(0, fim);
        lido_.erase(0, fim + 1);
        return linha;
      }
      auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
          limite - std::chrono::steady_clock::now());
      if (resta.count() <= 0) return std::nullopt;
      pollfd p{saida_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(resta.count())) <= 0) continue;
      char bloco[512];
      auto n = ::read(saida_, bloco, sizeof bloco);
      if (n <= 0) return std::nullopt;
      lido_.append(bloco, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int saida_ = -1;
  std::string lido_;
};

}  // namespace vantri::teste
