// Starting and stopping the private buses, gnome-keyring, the polkit mock and fprintd.
#include "integracao/harness/servicos.hpp"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "integracao/harness/fprint_cadastro.hpp"

namespace vantri::testes::integracao {
namespace {

using namespace std::chrono_literals;

// Constructors call this so a service that did not come up aborts the fixture with an exception
// naming it.
void exigir(bool condicao, const std::string& o_que) {
  if (!condicao) throw std::runtime_error("servico de teste nao subiu: " + o_que);
}

// gdbus wait exits with 0 once the name has an owner; its own 10 s timeout sits inside the 15 s
// limit, so it normally ends by itself.
bool esperar_nome(const std::string& endereco, const std::string& nome) {
  return executar({"gdbus", "wait", "--address", endereco, "--timeout", "10", nome}, {}, 15s) == 0;
}

}  // namespace

// Each bus gets its own config file, socket and log in dir, named by tipo, so a session bus and a
// system bus can share one directory.
Barramento::Barramento(const std::filesystem::path& dir, const std::string& tipo) {
  const auto soquete = dir / (tipo + "-bus");
  const auto config = dir / (tipo + "-bus.conf");
  // The default policy allows every send, every name ownership and eavesdropping, so test services
  // may claim any name.
  std::ofstream(config)
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration"
         " 1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      << "<busconfig><type>" << tipo << "</type><listen>unix:path=" << soquete.string()
      << "</listen><auth>EXTERNAL</auth>"
      << "<policy context=\"default\"><allow send_destination=\"*\" "
         "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
         "</policy></busconfig>\n";
  daemon_ = std::make_unique<Processo>(
      std::vector<std::string>{"dbus-daemon", "--nofork", "--config-file=" + config.string()},
      Ambiente{}, std::string{}, dir / (tipo + "-bus.log"));
  // The socket file appearing is taken as the daemon listening; the address is set only
  // afterwards.
  exigir(esperar_arquivo(soquete, 10s), "dbus-daemon");
  endereco_ = "unix:path=" + soquete.string();
}

// The bus comes up first because the keyring daemon needs its address; without com_daemon a test
// starts the daemon later with iniciar_daemon.
ChaveiroReal::ChaveiroReal(bool com_daemon) {
  barramento_ = std::make_unique<Barramento>(dir_.caminho(), "session");
  if (com_daemon) iniciar_daemon();
}

void ChaveiroReal::iniciar_daemon() {
  // Destroying the previous Processo ends that daemon before a new one claims the same name.
  daemon_.reset();
  const auto casa = dir_.caminho() / "home";
  const auto execucao = dir_.caminho() / "run";
  std::filesystem::create_directories(casa);
  std::filesystem::create_directories(execucao);
  // The runtime directory gets owner-only permissions, 0700.
  std::filesystem::permissions(execucao, std::filesystem::perms::owner_all);
  const Ambiente ambiente{{"DBUS_SESSION_BUS_ADDRESS", endereco()},
                          {"HOME", casa.string()},
                          {"XDG_DATA_HOME", (casa / "data").string()},
                          {"XDG_RUNTIME_DIR", execucao.string()}};
  // A non-empty password: an empty one makes no login collection.
  daemon_ =
      std::make_unique<Processo>(std::vector<std::string>{"gnome-keyring-daemon", "--foreground",
                                                          "--unlock", "--components=secrets"},
                                 ambiente, "senha-de-teste", dir_.caminho() / "gnome-keyring.log");
  // The daemon counts as ready once it owns org.freedesktop.secrets on this bus.
  exigir(esperar_nome(endereco(), "org.freedesktop.secrets"), "gnome-keyring-daemon");
}

// Locks the login collection through the Secret Service API; true when gdbus exits with 0.
bool ChaveiroReal::trancar() const {
  return executar({"gdbus", "call", "--address", endereco(), "--dest", "org.freedesktop.secrets",
                   "--object-path", "/org/freedesktop/secrets", "--method",
                   "org.freedesktop.Secret.Service.Lock",
                   "['/org/freedesktop/secrets/collection/login']"},
                  {}, 10s) == 0;
}

// SIGSTOP to the whole group freezes the daemon without ending it; retomar_daemon, or the SIGCONT
// in encerrar, resumes it.
void ChaveiroReal::pausar_daemon() { daemon_->sinalizar(SIGSTOP); }

void ChaveiroReal::retomar_daemon() { daemon_->sinalizar(SIGCONT); }

void ChaveiroReal::parar_daemon() { daemon_->encerrar(); }

// Order matters: the polkit mock must own its name and allow the three fprint actions before
// fprintd is started.
FprintdReal::FprintdReal(bool com_leitor) {
  barramento_ = std::make_unique<Barramento>(dir_.caminho(), "system");
  const Ambiente no_barramento{{"DBUS_SYSTEM_BUS_ADDRESS", endereco()}};
  polkit_ =
      std::make_unique<Processo>(std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock",
                                                          "--system", "--template", "polkitd"},
                                 no_barramento, std::string{}, dir_.caminho() / "polkit.log");
  exigir(esperar_nome(endereco(), "org.freedesktop.PolicyKit1"), "polkitd mock");
  exigir(executar({"gdbus", "call", "--address", endereco(), "--dest", "org.freedesktop.PolicyKit1",
                   "--object-path", "/org/freedesktop/PolicyKit1/Authority", "--method",
                   "org.freedesktop.DBus.Mock.SetAllowed",
                   "['net.reactivated.fprint.device.verify','net.reactivated.fprint.device.enroll',"
                   "'net.reactivated.fprint.device.setusername']"},
                  {}, 10s) == 0,
         "polkit SetAllowed");
  const auto estado = dir_.caminho() / "fprint-state";
  std::filesystem::create_directories(estado);
  Ambiente ambiente = no_barramento;
  // STATE_DIRECTORY points inside the temporary directory, so fprintd's state is removed with it.
  ambiente["STATE_DIRECTORY"] = estado.string();
  // Without a reader soquete_ stays empty and enviar refuses every command.
  if (com_leitor) {
    soquete_ = dir_.caminho() / "virtual-device";
    ambiente["FP_VIRTUAL_DEVICE"] = soquete_.string();
  }
  fprintd_ =
      std::make_unique<Processo>(std::vector<std::string>{"/usr/libexec/fprintd", "--no-timeout"},
                                 ambiente, std::string{}, dir_.caminho() / "fprintd.log");
  exigir(esperar_nome(endereco(), "net.reactivated.Fprint"), "fprintd");
}

bool FprintdReal::cadastrar(const std::string& dedo, const std::string& id) const {
  // Each enrollment stage sends one "SCAN " plus id to the virtual device socket.
  return cadastrar_dedo(endereco(), dedo, [this, id] { return enviar("SCAN " + id); });
}

// One connection per command: connect, write the whole command, close; false on any failure.
bool FprintdReal::enviar(const std::string& comando) const {
  if (soquete_.empty()) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un endereco{};
  endereco.sun_family = AF_UNIX;
  const std::string caminho = soquete_.string();
  // sun_path must keep a byte for the terminating NUL, which the zeroed address already supplies.
  if (caminho.size() >= sizeof(endereco.sun_path)) {
    close(fd);
    return false;
  }
  caminho.copy(endereco.sun_path, caminho.size());
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco)) == 0 &&
            write(fd, comando.data(), comando.size()) == static_cast<ssize_t>(comando.size());
  close(fd);
  return ok;
}

// SIGKILL goes to the group with terminou_ left false, so the destructor still reaps the process.
void FprintdReal::matar_fprintd() { fprintd_->sinalizar(SIGKILL); }

}  // namespace vantri::testes::integracao
