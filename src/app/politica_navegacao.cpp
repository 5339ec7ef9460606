// The navigation policy: the service's and the age-verification provider's hosts stay in the
// webview; every other address goes to the system's default handler.
#include "app/politica_navegacao.hpp"

#include <string>
#include <string_view>

#include "config/dominios.hpp"
#include "plataforma/opener/opener.hpp"

namespace vantri::app {

namespace {

// The host equals `dominio` or ends with "." followed by it; byte for byte, since the parser has
// already lowered special hosts and put them in their ASCII form.
bool no_dominio(std::string_view host, std::string_view dominio) {
  if (host == dominio) return true;
  return host.size() > dominio.size() && host.ends_with(dominio) &&
         host[host.size() - dominio.size() - 1] == '.';
}

}  // namespace

bool politica_navegacao(const plataforma::shell::ControleApp& app,
                        const plataforma::url::Url& url) {
  if (!url.has_host()) return true;
  const auto host = url.hostname();
  if (no_dominio(host, config::DOMINIO_SERVICO) || no_dominio(host, config::DOMINIO_VERIFICACAO)) {
    return true;
  }
  // A file URL names something on this machine: a web page must not get it opened by the
  // desktop's handlers (a downloaded file would be run by its default application).
  if (url.scheme() == "file") return false;
  if (auto* opener = app.plugin<plataforma::opener::Opener>()) {
    (void)opener->abrir_url_externa(std::string(url.href()));
  }
  return false;
}

}  // namespace vantri::app
