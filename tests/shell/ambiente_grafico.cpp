// Xvfb picks its own display number (-displayfd), so parallel tests never collide; the bus
// configuration names no service directory, so nothing is ever activated.
#include "shell/ambiente_grafico.hpp"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace vantri::testes {

namespace {

// Starts `argumentos` with its stdout on a pipe; returns the pid and the read end.
std::pair<pid_t, int> iniciar(std::vector<std::string> argumentos, int fd_extra = -1) {
  // The pipe is made before fork so the child inherits the write end and the parent keeps the read
  // end.
  int canal[2];
  if (pipe(canal) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(canal[0]);
    // fd_extra is only tested for its sign: when it is given, stdout is left alone and the child
    // reports through the write end substituted for "FD"; otherwise stdout goes to the pipe.
    if (fd_extra < 0) dup2(canal[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (auto& a : argumentos) {
      // The placeholder "FD" becomes the write end's number; pipe() does not set close-on-exec, so
      // that descriptor survives execvp.
      if (a == "FD") a = std::to_string(canal[1]);
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; _exit skips the parent's atexit handlers and destructors,
    // and the parent then reads end of file, that is an empty line.
    _exit(127);
  }
  // Closing the parent's write end lets read see end of file once the child closes its copy or
  // exits.
  close(canal[1]);
  return {pid, canal[0]};
}

std::string ler_linha(int fd) {
  std::string linha;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') linha.push_back(c);
  return linha;
}

void parar(pid_t pid) {
  // Members start at -1, and kill(-1, ...) would signal every process the user may signal, so
  // non-positive pids are skipped.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace

AmbienteGrafico::AmbienteGrafico() {
  // mkdtemp replaces the X characters in place, so modelo then holds the created folder's path.
  char modelo[] = "/tmp/vantri-teste-XXXXXX";
  if (mkdtemp(modelo) == nullptr) throw std::runtime_error("mkdtemp");
  pasta_ = modelo;

  auto [xvfb, fd_tela] =
      iniciar({"Xvfb", "-displayfd", "FD", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, 0);
  xvfb_ = xvfb;
  // Xvfb writes its display number and a newline to the descriptor given with -displayfd.
  tela_ = ":" + ler_linha(fd_tela);
  close(fd_tela);
  // An empty read leaves just ":", which means Xvfb ended or failed before reporting a display.
  if (tela_ == ":") throw std::runtime_error("Xvfb did not start");

  const auto conf = pasta_ / "bus.conf";
  // unix:dir= lets the daemon pick a socket name inside pasta_; the policy allows sending to,
  // owning and eavesdropping on any name, and no servicedir entry appears, so nothing is
  // activated.
  std::ofstream(conf)
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
         "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type><listen>unix:dir="
      << pasta_.string()
      << "</listen><policy context=\"default\"><allow send_destination=\"*\" "
         "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
         "</policy></busconfig>\n";
  auto [bus, fd_bus] =
      iniciar({"dbus-daemon", "--nofork", "--config-file=" + conf.string(), "--print-address=1"});
  barramento_ = bus;
  const std::string endereco = ler_linha(fd_bus);
  close(fd_bus);
  if (endereco.empty()) throw std::runtime_error("dbus-daemon did not start");

  for (const char* sub : {"data", "config", "cache", "runtime", "home"}) {
    std::filesystem::create_directories(pasta_ / sub);
  }
  // XDG_RUNTIME_DIR must be owned by the user with mode 0700, or libraries that check it reject
  // it.
  std::filesystem::permissions(pasta_ / "runtime", std::filesystem::perms::owner_all);
  setenv("DISPLAY", tela_.c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", endereco.c_str(), 1);
  setenv("XDG_DATA_HOME", (pasta_ / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (pasta_ / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (pasta_ / "cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (pasta_ / "runtime").c_str(), 1);
  setenv("HOME", (pasta_ / "home").c_str(), 1);
  // These two variables keep GTK from reaching for an accessibility bus, and unsetting
  // WAYLAND_DISPLAY leaves DISPLAY, the Xvfb screen, as the display to use.
  setenv("GTK_A11Y", "none", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  unsetenv("WAYLAND_DISPLAY");
}

// The bus is stopped before Xvfb; the error_code overload keeps remove_all from throwing out of
// the destructor.
AmbienteGrafico::~AmbienteGrafico() {
  parar(barramento_);
  parar(xvfb_);
  std::error_code ignorado;
  std::filesystem::remove_all(pasta_, ignorado);
}

}  // namespace vantri::testes
