// The vault's dialogue with the biometric framework: the prompt context made from a request, the
// prompt's reason text, the availability check, the domain state, and the prompt itself, whose
// reply crosses threads through a one-shot channel.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cofre_bio/pedido.hpp"
#include "plataforma/biometria/biometria.hpp"

namespace vantri::cofre_bio {

// What a prompt ended in. `codigo` is read only when `falhou`: the error's code, or 0 when the
// system gave no error object or dropped the reply without calling it.
struct ResultadoAvaliacao {
  bool falhou = true;
  std::int64_t codigo = 0;
};

// The two ends of one prompt's reply channel: at most one result goes through, and the receiver
// sees the channel closed when the sender dies without sending.
class EmissorAvaliacao;
class ReceptorAvaliacao;
std::pair<EmissorAvaliacao, ReceptorAvaliacao> canal_resposta();

namespace detalhe {
struct EstadoCanal {
  std::mutex mutex;
  std::condition_variable sinal;
  std::optional<ResultadoAvaliacao> resultado;
  bool fechado = false;
};
}  // namespace detalhe

class EmissorAvaliacao {
 public:
  EmissorAvaliacao(EmissorAvaliacao&&) noexcept = default;
  EmissorAvaliacao& operator=(EmissorAvaliacao&&) = delete;
  EmissorAvaliacao(const EmissorAvaliacao&) = delete;
  ~EmissorAvaliacao();  // closes the channel
  // Sends the one result; dropped without a word when the receiver is gone.
  void enviar(ResultadoAvaliacao resultado);

 private:
  friend std::pair<EmissorAvaliacao, ReceptorAvaliacao> canal_resposta();
  explicit EmissorAvaliacao(std::shared_ptr<detalhe::EstadoCanal> estado)
      : estado_(std::move(estado)) {}
  std::shared_ptr<detalhe::EstadoCanal> estado_;
};

class ReceptorAvaliacao {
 public:
  ReceptorAvaliacao(ReceptorAvaliacao&&) noexcept = default;
  ReceptorAvaliacao(const ReceptorAvaliacao&) = delete;
  // Waits, without a time limit, for the result; none when the channel closed without one.
  std::optional<ResultadoAvaliacao> receber();

 private:
  friend std::pair<EmissorAvaliacao, ReceptorAvaliacao> canal_resposta();
  explicit ReceptorAvaliacao(std::shared_ptr<detalhe::EstadoCanal> estado)
      : estado_(std::move(estado)) {}
  std::shared_ptr<detalhe::EstadoCanal> estado_;
};

// A new context for a prompt: no fallback button, the request's cancel title or "Usar a frase".
// Null when the framework cannot make one.
std::unique_ptr<plataforma::biometria::Contexto> novo_contexto(
    plataforma::biometria::Biometria& biometria, const Pedido& pedido);

// The prompt's reason: `subtitulo`, else `titulo`, else "abrir o Vault do Vantri".
std::string razao_localizada(const Pedido& pedido);

// Whether biometrics can be evaluated now; when not, the error's code, or 0 without an error.
std::expected<void, std::int64_t> verificar_disponibilidade(
    plataforma::biometria::Contexto& contexto);

// A copy of the context's domain state, or none.
std::optional<std::vector<std::uint8_t>> estado_dominio(
    const plataforma::biometria::Contexto& contexto);

// The reply handler's body: turns the framework's reply into a result and sends it.
void responder_avaliacao(EmissorAvaliacao& emissor, bool sucesso,
                         const std::optional<plataforma::biometria::ErroBiometria>& erro);

// Shows the prompt and blocks the calling thread until it is answered, without a time limit.
ResultadoAvaliacao avaliar_politica(plataforma::biometria::Contexto& contexto, std::string razao);

}  // namespace vantri::cofre_bio
