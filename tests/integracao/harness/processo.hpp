// Child processes and temporary directories for the real-service tests, each owned by a RAII type
// that stops or removes it on every path, failures included.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vantri::testes::integracao {

// A private directory under the system temporary directory, removed with everything in it.
class DiretorioTemporario {
 public:
  DiretorioTemporario();
  ~DiretorioTemporario();
  DiretorioTemporario(const DiretorioTemporario&) = delete;
  DiretorioTemporario& operator=(const DiretorioTemporario&) = delete;
  const std::filesystem::path& caminho() const { return caminho_; }

 private:
  std::filesystem::path caminho_;
};

using Ambiente = std::map<std::string, std::string>;

// A started program in a process group of its own. Ends it (SIGTERM, then SIGKILL) when it dies.
class Processo {
 public:
  // Starts `argv` with the parent's environment plus `ambiente`; `entrada` is written to its
  // standard input, then closed; its output goes to `saida` (or /dev/null when empty).
  Processo(std::vector<std::string> argv, const Ambiente& ambiente, const std::string& entrada = {},
           const std::filesystem::path& saida = {});
  ~Processo();
  Processo(const Processo&) = delete;
  Processo& operator=(const Processo&) = delete;

  pid_t pid() const { return pid_; }
  void sinalizar(int sinal) const;  // to the whole group
  // Waits for the end; its exit status, or -1 when the limit passed first.
  int esperar(std::chrono::milliseconds limite);
  void encerrar();  // SIGTERM, a short wait, SIGKILL

 private:
  pid_t pid_ = -1;
  bool terminou_ = false;
};

// Runs a program to its end; its exit status, or -1 when it ran past `limite` (it is then killed).
int executar(std::vector<std::string> argv, const Ambiente& ambiente,
             std::chrono::milliseconds limite, const std::filesystem::path& saida = {});

// Waits until `caminho` exists; false when `limite` passed first.
bool esperar_arquivo(const std::filesystem::path& caminho, std::chrono::milliseconds limite);

}  // namespace vantri::testes::integracao
