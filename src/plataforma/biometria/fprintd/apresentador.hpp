// The prompt shown while fprintd verifies, behind a small interface: a GTK dialog in the program,
// a headless stand-in in tests (and wherever no window can be shown).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vantri::plataforma::biometria::fprintd {

struct TextosPrompt {
  std::string razao;
  std::string titulo_cancelar;
  std::string titulo_alternativo;  // empty: no fallback button
};

// What the person chose in the prompt.
enum class EscolhaPrompt { kCancelar, kAlternativa };

// An open prompt: destroying it closes the prompt.
class PromptAberto {
 public:
  virtual ~PromptAberto() = default;
};

class Apresentador {
 public:
  virtual ~Apresentador() = default;
  // Shows the prompt and returns at once. `ao_escolher` runs at most once, on any thread, when the
  // person cancels, closes the prompt or picks the fallback. It may still run while the handle is
  // being destroyed, so it must hold only shared state.
  virtual std::unique_ptr<PromptAberto> mostrar(TextosPrompt textos,
                                                std::function<void(EscolhaPrompt)> ao_escolher) = 0;
};

// A prompt without a window: remembers what would be shown and lets a caller (a test) choose.
class ApresentadorSemJanela final : public Apresentador {
 public:
  std::unique_ptr<PromptAberto> mostrar(TextosPrompt textos,
                                        std::function<void(EscolhaPrompt)> ao_escolher) override;
  // The texts of the open prompt, waiting up to `limite` for one to open.
  std::optional<TextosPrompt> esperar_aberto(std::chrono::milliseconds limite);
  // Chooses in the open prompt, as its buttons would; false when none is open.
  bool escolher(EscolhaPrompt escolha);
  // How many prompts were shown so far.
  int mostrados() const;

  struct Estado {
    mutable std::mutex trava;
    std::condition_variable mudou;
    std::optional<TextosPrompt> aberto;
    std::function<void(EscolhaPrompt)> ao_escolher;
    int mostrados = 0;
  };

 private:
  std::shared_ptr<Estado> estado_ = std::make_shared<Estado>();
};

}  // namespace vantri::plataforma::biometria::fprintd
