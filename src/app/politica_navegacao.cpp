// PLACEHOLDER: the navigation policy replaces this.
#include "app/politica_navegacao.hpp"

namespace vantri::app {

bool politica_navegacao(const plataforma::shell::ControleApp&, const plataforma::url::Url&) {
  return true;
}

}  // namespace vantri::app
