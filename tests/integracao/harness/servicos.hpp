// Real services on private buses for the adapters' tests: a dbus-daemon, gnome-keyring's Secret
// Service, and fprintd with libfprint's virtual reader behind a mocked polkit. Each test builds
// its own, and everything stops when the object dies.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "integracao/harness/processo.hpp"

namespace vantri::testes::integracao {

// A private dbus-daemon without service activation, listening in `dir`.
class Barramento {
 public:
  Barramento(const std::filesystem::path& dir, const std::string& tipo);  // "session" or "system"
  const std::string& endereco() const { return endereco_; }

 private:
  std::string endereco_;
  std::unique_ptr<Processo> daemon_;
};

// A session bus with gnome-keyring's Secret Service, its login collection unlocked.
class ChaveiroReal {
 public:
  explicit ChaveiroReal(bool com_daemon = true);
  const std::string& endereco() const { return barramento_->endereco(); }
  bool trancar() const;   // locks the default collection through the Secret Service
  void pausar_daemon();   // SIGSTOP: the daemon stays on the bus and answers nothing
  void retomar_daemon();  // SIGCONT: it answers again
  void parar_daemon();    // the daemon ends and leaves the bus
  void iniciar_daemon();  // starts it (again), on the same keyring files, and unlocks them

 private:
  DiretorioTemporario dir_;
  std::unique_ptr<Barramento> barramento_;
  std::unique_ptr<Processo> daemon_;
};

// A private "system" bus with a polkit that allows the fprint actions and fprintd, with the
// virtual reader unless `com_leitor` is false.
class FprintdReal {
 public:
  explicit FprintdReal(bool com_leitor = true);
  const std::string& endereco() const { return barramento_->endereco(); }
  const std::filesystem::path& soquete() const { return soquete_; }
  // Enrolls `dedo` (e.g. "right-index-finger") for the caller's user with print `id`.
  bool cadastrar(const std::string& dedo, const std::string& id) const;
  // Sends one command ("SCAN id") to the virtual reader; false when its socket is not there.
  bool enviar(const std::string& comando) const;
  void matar_fprintd();

 private:
  DiretorioTemporario dir_;
  std::filesystem::path soquete_;
  std::unique_ptr<Barramento> barramento_;
  std::unique_ptr<Processo> polkit_;
  std::unique_ptr<Processo> fprintd_;
};

}  // namespace vantri::testes::integracao
