// The navigation policy of the main window: which addresses stay in the webview.
#pragma once

#include "plataforma/shell/controle_app.hpp"
#include "plataforma/url/url.hpp"

namespace vantri::app {

// True: the webview navigates. False: it does not, and the address went to the system.
bool politica_navegacao(const plataforma::shell::ControleApp& app, const plataforma::url::Url& url);

}  // namespace vantri::app
