// fork, a pipe for the child's numbers, and a bounded wait for its end.
#include "integracao/harness/filho.hpp"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace vantri::testes::integracao {

// The child writes its int64 vector's raw bytes into one pipe and exits; the parent reads to end
// of file, so a result of 3 numbers arrives as 24 bytes.
std::optional<std::vector<std::int64_t>> em_processo_filho(
    const std::string& endereco, const std::function<std::vector<std::int64_t>()>& corpo,
    int limite_s) {
  int tubo[2];
  if (pipe(tubo) != 0) return std::nullopt;
  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    close(tubo[0]);
    // Only the child's environment gets the bus address; the parent's stays as it was.
    setenv("DBUS_SESSION_BUS_ADDRESS", endereco.c_str(), 1);
    std::vector<std::int64_t> r = corpo();
    const auto* p = reinterpret_cast<const char*>(r.data());
    size_t falta = r.size() * sizeof(std::int64_t);
    while (falta > 0) {
      ssize_t n = write(tubo[1], p, falta);
      if (n <= 0) _exit(2);
      p += n;
      falta -= static_cast<size_t>(n);
    }
    // _exit skips the atexit handlers and static destructors the child inherited from the parent.
    _exit(0);
  }
  // The parent must drop its own write end, or read would never see end of file.
  close(tubo[1]);
  std::string lido;
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(limite_s);
  bool acabou = false;
  // Polls in 100 ms steps until read returns 0, which happens once the child has exited and closed
  // the last write end.
  while (!acabou && std::chrono::steady_clock::now() < fim) {
    pollfd pfd{tubo[0], POLLIN, 0};
    if (poll(&pfd, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(tubo[0], buf, sizeof(buf));
    if (n <= 0)
      acabou = true;
    else
      lido.append(buf, static_cast<size_t>(n));
  }
  close(tubo[0]);
  if (!acabou) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!acabou || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  // Bytes past a whole multiple of eight are dropped: 20 bytes give 2 numbers.
  std::vector<std::int64_t> r(lido.size() / sizeof(std::int64_t));
  std::copy(lido.begin(),
            lido.begin() + static_cast<std::ptrdiff_t>(r.size() * sizeof(std::int64_t)),
            reinterpret_cast<char*>(r.data()));
  return r;
}

}  // namespace vantri::testes::integracao
