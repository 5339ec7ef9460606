// WebKit's download signals to the program's download events. The destination is always set by
// the shell (WebKit's default fails without a Downloads folder and deletes a file on a name clash).
#include "plataforma/shell/downloads_webkit.hpp"

#include <webkit/webkit.h>

#include <optional>
#include <string>

#include "plataforma/shell/destino_download.hpp"
#include "plataforma/shell/diretorios.hpp"
#include "plataforma/shell/janela_webkit.hpp"

namespace vantri::plataforma::shell {

namespace {

constexpr const char* CHAVE_DOWNLOAD = "vantri-download";

// What the shell remembers about one download between its signals.
struct EstadoDownload {
  std::optional<url::Url> url;
  std::optional<std::filesystem::path> destino;
  bool falhou = false;
};

EstadoDownload& estado_de(WebKitDownload* download) {
  return *static_cast<EstadoDownload*>(g_object_get_data(G_OBJECT(download), CHAVE_DOWNLOAD));
}

const EstadoJanela* janela_de(WebKitDownload* download) {
  return estado_da_webview(webkit_download_get_web_view(download));
}

std::optional<url::Url> url_de(WebKitDownload* download) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  auto url = url::Url::parse(uri != nullptr ? uri : "");
  if (!url) return std::nullopt;
  return std::move(*url);
}

gboolean ao_decidir_destino(WebKitDownload* download, gchar* nome_sugerido, gpointer) {
  auto& estado = estado_de(download);
  auto destino =
      propor_destino_download(pasta_downloads(), nome_sugerido != nullptr ? nome_sugerido : "");
  if (!estado.url || !destino) {
    webkit_download_cancel(download);
    return TRUE;
  }
  const EstadoJanela* janela = janela_de(download);
  if (janela != nullptr && janela->ao_baixar) {
    EventoDownload evento = DownloadSolicitado{*estado.url, *destino};
    if (!janela->ao_baixar(Webview{janela->rotulo}, evento)) {
      webkit_download_cancel(download);
      return TRUE;
    }
  }
  estado.destino = *destino;
  webkit_download_set_destination(download, destino->c_str());
  return TRUE;
}

void ao_falhar(WebKitDownload* download, GError*, gpointer) { estado_de(download).falhou = true; }

// WebKit emits "finished" after "failed" too: this is the one place a download is reported ended.
void ao_terminar(WebKitDownload* download, gpointer) {
  auto& estado = estado_de(download);
  const EstadoJanela* janela = janela_de(download);
  if (janela == nullptr || !janela->ao_baixar || !estado.url) return;
  EventoDownload evento = DownloadConcluido{*estado.url, estado.destino, !estado.falhou};
  janela->ao_baixar(Webview{janela->rotulo}, evento);
}

void ao_iniciar(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  g_object_set_data_full(G_OBJECT(download), CHAVE_DOWNLOAD,
                         new EstadoDownload{url_de(download), std::nullopt, false},
                         [](gpointer dados) { delete static_cast<EstadoDownload*>(dados); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(ao_decidir_destino), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(ao_falhar), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(ao_terminar), nullptr);
}

}  // namespace

void acompanhar_downloads(WebKitNetworkSession* sessao) {
  g_signal_connect(sessao, "download-started", G_CALLBACK(ao_iniciar), nullptr);
}

}  // namespace vantri::plataforma::shell
