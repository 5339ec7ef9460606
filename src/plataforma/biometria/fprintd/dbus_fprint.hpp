// fprintd's D-Bus API (net.reactivated.Fprint) on a private connection to the system bus: the
// default reader, its enrolled fingers, and the claim/verify calls with their signals.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantri::plataforma::biometria::fprintd {

// Why a call failed, as far as the adapter tells causes apart.
enum class FalhaFprint {
  kSemServico,    // no system bus, or no fprintd on it
  kSemLeitor,     // net.reactivated.Fprint.Error.NoSuchDevice
  kSemDedos,      // net.reactivated.Fprint.Error.NoEnrolledPrints
  kServicoSumiu,  // the daemon left the bus, or the connection closed
  kOutra,         // any other D-Bus error
};

// One event of a running verification.
struct EventoVerificacao {
  enum class Tipo { kDedoSelecionado, kStatus, kServicoSumiu } tipo = Tipo::kStatus;
  std::string resultado;  // with kStatus: "verify-match", "verify-no-match", ...
  bool final = false;     // with kStatus: the verification ended
};

// The default reader, reached over a connection of its own. Not thread-safe: create and use it on
// one thread; only acordar() may be called from another. Signals are delivered while
// proximo_evento() waits on that thread.
class LeitorFprint {
 public:
  // Connects to the system bus (DBUS_SYSTEM_BUS_ADDRESS, else the standard one) and finds the
  // default reader. Every call waits at most `prazo` for its reply.
  static std::expected<std::unique_ptr<LeitorFprint>, FalhaFprint> abrir(
      std::chrono::milliseconds prazo);
  ~LeitorFprint();
  LeitorFprint(const LeitorFprint&) = delete;
  LeitorFprint& operator=(const LeitorFprint&) = delete;

  std::expected<std::string, FalhaFprint> nome() const;  // the reader's "name" property
  std::expected<std::string, FalhaFprint> caminho() const;
  std::expected<std::vector<std::string>, FalhaFprint> dedos_cadastrados() const;

  std::expected<void, FalhaFprint> reivindicar();          // Claim("")
  void liberar();                                          // Release(), errors dropped
  std::expected<void, FalhaFprint> iniciar_verificacao();  // VerifyStart("any")
  void parar_verificacao();                                // VerifyStop(), errors dropped
  // Drops the events that arrived so far, among them the status a VerifyStop() itself causes.
  void descartar_eventos();

  // The next event, or none when `interromper` says so; it is asked again after every wake-up.
  std::optional<EventoVerificacao> proximo_evento(const std::function<bool()>& interromper);
  // Wakes a waiting proximo_evento(); safe from any thread.
  void acordar();

  struct Estado;

 private:
  explicit LeitorFprint(std::unique_ptr<Estado> estado);
  std::unique_ptr<Estado> estado_;
};

}  // namespace vantri::plataforma::biometria::fprintd
