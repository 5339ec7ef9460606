// The headless prompt: no window, a choice made by calling escolher().
#include "plataforma/biometria/fprintd/apresentador.hpp"

namespace vantri::plataforma::biometria::fprintd {
namespace {

class PromptSemJanela final : public PromptAberto {
 public:
  explicit PromptSemJanela(std::shared_ptr<ApresentadorSemJanela::Estado> estado)
      : estado_(std::move(estado)) {}
  // Clears the texts and the callback and wakes any waiter, so esperar_aberto sees no prompt and a
  // later escolher returns false.
  ~PromptSemJanela() override {
    std::lock_guard trava(estado_->trava);
    estado_->aberto.reset();
    estado_->ao_escolher = nullptr;
    estado_->mudou.notify_all();
  }

 private:
  std::shared_ptr<ApresentadorSemJanela::Estado> estado_;
};

}  // namespace

// Replaces whatever prompt is open, counts this one and wakes esperar_aberto waiters.
std::unique_ptr<PromptAberto> ApresentadorSemJanela::mostrar(
    TextosPrompt textos, std::function<void(EscolhaPrompt)> ao_escolher) {
  std::lock_guard trava(estado_->trava);
  estado_->aberto = std::move(textos);
  estado_->ao_escolher = std::move(ao_escolher);
  ++estado_->mostrados;
  estado_->mudou.notify_all();
  return std::make_unique<PromptSemJanela>(estado_);
}

std::optional<TextosPrompt> ApresentadorSemJanela::esperar_aberto(
    std::chrono::milliseconds limite) {
  std::unique_lock trava(estado_->trava);
  // The wait ends when a prompt is open or `limite` passes; either way the current value is copied
  // out, so nullopt means nothing opened in time.
  estado_->mudou.wait_for(trava, limite, [&] { return estado_->aberto.has_value(); });
  return estado_->aberto;
}

// Takes the callback under the lock and calls it outside, so a second call returns false and the
// callback may lock state of its own.
bool ApresentadorSemJanela::escolher(EscolhaPrompt escolha) {
  std::function<void(EscolhaPrompt)> ao_escolher;
  {
    std::lock_guard trava(estado_->trava);
    ao_escolher = std::move(estado_->ao_escolher);
    estado_->ao_escolher = nullptr;
  }
  if (!ao_escolher) return false;
  ao_escolher(escolha);
  return true;
}

int ApresentadorSemJanela::mostrados() const {
  std::lock_guard trava(estado_->trava);
  return estado_->mostrados;
}

}  // namespace vantri::plataforma::biometria::fprintd
