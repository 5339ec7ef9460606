// The navigation policy: the service's and the age-verification provider's hosts, and the
// webview's own addresses without a host, stay in the webview. Another address is refused; it goes
// to the system's default handler only when its scheme is one the opener hands over, and only when
// a person asked for it or the top document did (then at most once a second).
#include "app/politica_navegacao.hpp"

#include <string>
#include <string_view>

#include "app/dominios_programa.hpp"
#include "plataforma/opener/escopo_url.hpp"
#include "plataforma/opener/opener.hpp"

namespace vantri::app {

namespace {

// The schemes of addresses without a host that the webview shows itself. Any other such address
// (a mail or phone address, a desktop program's own scheme) would only give an error page.
bool esquema_da_webview(std::string_view esquema) {
  return esquema == "about" || esquema == "blob" || esquema == "data" || esquema == "javascript";
}

}  // namespace

bool LimiteEntregas::admitir() {
  const auto agora = relogio_();
  if (ultima_ && agora - *ultima_ < INTERVALO) return false;
  ultima_ = agora;
  return true;
}

bool politica_navegacao(const plataforma::shell::ControleApp& app, LimiteEntregas& limite,
                        const plataforma::url::Url& url,
                        const plataforma::shell::OrigemNavegacao& origem) {
  if (!url.has_host()) {
    if (esquema_da_webview(url.scheme())) return true;
  } else if (dominio_do_programa(url.hostname())) {
    return true;
  }
  // Other schemes (file, ssh, smb, a desktop program's own) would have the desktop run something
  // on a web page's word.
  if (!plataforma::opener::esquema_entregavel(url.scheme())) return false;
  // A frame of another site, or a script alone, must not open handlers: a person's gesture goes
  // through always, the top document's own links at a bounded rate, anything else not at all.
  if (!origem.gesto && !(origem.quadro_principal && limite.admitir())) return false;
  if (auto* opener = app.plugin<plataforma::opener::Opener>()) {
    (void)opener->abrir_url_externa(std::string(url.href()));
  }
  return false;
}

}  // namespace vantri::app
