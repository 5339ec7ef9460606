// The navigation policy of the main window: which addresses stay in the webview, and which of the
// others are handed to the system.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "plataforma/shell/controle_app.hpp"
#include "plataforma/url/url.hpp"

namespace vantri::app {

// The hand-offs of one window that no person caused: at most one per second. Main thread only.
class LimiteEntregas {
 public:
  using Relogio = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::seconds INTERVALO{1};

  explicit LimiteEntregas(Relogio relogio = [] { return std::chrono::steady_clock::now(); })
      : relogio_(std::move(relogio)) {}

  // True, and counted, when a hand-off may go now; false for the rest of a burst.
  bool admitir();

 private:
  Relogio relogio_;
  std::optional<std::chrono::steady_clock::time_point> ultima_;
};

// True: the webview navigates. False: it does not; the address may have gone to the system.
bool politica_navegacao(const plataforma::shell::ControleApp& app, LimiteEntregas& limite,
                        const plataforma::url::Url& url,
                        const plataforma::shell::OrigemNavegacao& origem);

}  // namespace vantri::app
