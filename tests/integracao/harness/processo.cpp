// fork/exec, process groups and waits for the real-service harness.
#include "integracao/harness/processo.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace vantri::testes::integracao {

// mkdtemp replaces the six X's in place and creates the directory with mode 0700; a failure
// throws, so no object exists without its directory.
DiretorioTemporario::DiretorioTemporario() {
  std::string modelo =
      (std::filesystem::temp_directory_path() / "vantri-integracao-XXXXXX").string();
  if (mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp falhou");
  caminho_ = modelo;
}

DiretorioTemporario::~DiretorioTemporario() {
  std::error_code ignorado;
  // Errors are collected rather than thrown, since a destructor must not throw.
  std::filesystem::remove_all(caminho_, ignorado);
}

Processo::Processo(std::vector<std::string> argv, const Ambiente& ambiente,
                   const std::string& entrada, const std::filesystem::path& saida) {
  // The parent's environment goes into a map first, so a key in ambiente overrides an inherited
  // one and each key appears once.
  Ambiente todo;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string par(*e);
    auto igual = par.find('=');
    if (igual != std::string::npos) todo[par.substr(0, igual)] = par.substr(igual + 1);
  }
  for (const auto& [k, v] : ambiente) todo[k] = v;
  std::vector<std::string> pares;
  for (const auto& [k, v] : todo) pares.push_back(k + "=" + v);
  // env_c and argv_c point into pares and argv, which must stay alive and unchanged until execvpe.
  std::vector<char*> env_c;
  for (auto& p : pares) env_c.push_back(p.data());
  env_c.push_back(nullptr);
  std::vector<char*> argv_c;
  for (auto& a : argv) argv_c.push_back(a.data());
  argv_c.push_back(nullptr);

  int tubo[2];
  // O_CLOEXEC keeps the pipe out of other programs; dup2 onto fd 0 clears the flag only on the
  // child's copy.
  if (pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("pipe falhou");
  const std::string destino = saida.empty() ? std::string("/dev/null") : saida.string();
  const pid_t pai = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork falhou");
  if (pid_ == 0) {
    // Dies with the test even when the test is killed and cannot stop its services itself.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl, no death signal would ever come, so the child leaves at
    // once.
    if (getppid() != pai) _exit(1);
    // Both sides call setpgid so the group exists whichever process runs first, before the parent
    // can signal -pid_.
    setpgid(0, 0);
    dup2(tubo[0], 0);
    int fd = open(destino.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execvpe(argv_c[0], argv_c.data(), env_c.data());
    // Reached only when execvpe failed; 127 reports that.
    _exit(127);
  }
  setpgid(pid_, pid_);
  close(tubo[0]);
  if (!entrada.empty()) {
    ssize_t escrito = write(tubo[1], entrada.data(), entrada.size());
    (void)escrito;
  }
  // Closing the write end gives the child end of file after entrada.
  close(tubo[1]);
}

Processo::~Processo() { encerrar(); }

void Processo::sinalizar(int sinal) const {
  if (pid_ > 0 && !terminou_) kill(-pid_, sinal);
}

int Processo::esperar(std::chrono::milliseconds limite) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (true) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      terminou_ = true;
      // A death by signal maps to 128 plus the signal number, so SIGKILL gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= fim) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Processo::encerrar() {
  if (pid_ <= 0 || terminou_) return;
  // SIGCONT first, so a group stopped with SIGSTOP can act on SIGTERM.
  kill(-pid_, SIGCONT);
  kill(-pid_, SIGTERM);
  if (esperar(std::chrono::milliseconds(2000)) >= 0) {
    kill(-pid_, SIGKILL);  // helpers the program left in its group
    return;
  }
  // The program outlived 2 s of SIGTERM; SIGKILL, then up to 5 s more to reap it.
  kill(-pid_, SIGKILL);
  esperar(std::chrono::milliseconds(5000));
}

int executar(std::vector<std::string> argv, const Ambiente& ambiente,
             std::chrono::milliseconds limite, const std::filesystem::path& saida) {
  Processo p(std::move(argv), ambiente, {}, saida);
  return p.esperar(limite);
}

// Polls every 5 ms; a path that already exists returns true at once.
bool esperar_arquivo(const std::filesystem::path& caminho, std::chrono::milliseconds limite) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (!std::filesystem::exists(caminho)) {
    if (std::chrono::steady_clock::now() >= fim) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace vantri::testes::integracao
