// The question a page's camera or microphone request puts to the user: a small modal window over
// the page's window naming the site and the devices, with an allow and a deny button.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "plataforma/shell/pedido_midia.hpp"

typedef struct _GtkWindow GtkWindow;

namespace vantri::plataforma::shell {

// The question's text, in the program's language.
std::string texto_pergunta_midia(const std::string& host, DispositivosMidia dispositivos);

// An open question. `ao_responder` is called at most once: true for allow, false for deny or for
// closing the window. Destroying the object closes the window without an answer. Main thread.
class PromptMidia {
 public:
  static std::unique_ptr<PromptMidia> mostrar(GtkWindow* pai, const std::string& host,
                                              DispositivosMidia dispositivos,
                                              std::function<void(bool)> ao_responder);
  PromptMidia(const PromptMidia&) = delete;
  PromptMidia& operator=(const PromptMidia&) = delete;
  ~PromptMidia();

  struct Estado;

 private:
  explicit PromptMidia(std::shared_ptr<Estado> estado) : estado_(std::move(estado)) {}
  std::shared_ptr<Estado> estado_;
};

}  // namespace vantri::plataforma::shell
