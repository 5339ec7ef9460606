// GIO and GDBus adapter of the opener: launches default handlers and calls FileManager1.ShowItems.
// The only file of the opener that sees GLib.
#include "plataforma/opener/sistema_gio.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <utility>

namespace vantri::plataforma::opener {

namespace {

// Deleters that let std::unique_ptr release GLib objects, errors, strings and variants when a call
// returns early on any path.
struct LiberaGObject {
  void operator()(gpointer objeto) const { g_object_unref(objeto); }
};
template <class T>
using Ref = std::unique_ptr<T, LiberaGObject>;

struct LiberaErro {
  void operator()(GError* erro) const { g_error_free(erro); }
};
using Erro = std::unique_ptr<GError, LiberaErro>;

struct LiberaTexto {
  void operator()(gchar* texto) const { g_free(texto); }
};
using Texto = std::unique_ptr<gchar, LiberaTexto>;

struct LiberaVariant {
  void operator()(GVariant* valor) const { g_variant_unref(valor); }
};

// Falls back to a fixed text when a call failed without setting a GError.
std::string mensagem(const Erro& erro) {
  return erro ? std::string(erro->message) : std::string("erro desconhecido");
}

std::expected<std::string, std::string> uri_de_arquivo(const std::filesystem::path& caminho) {
  GError* bruto = nullptr;
  Texto uri(g_filename_to_uri(caminho.c_str(), nullptr, &bruto));
  Erro erro(bruto);
  if (!uri) return std::unexpected(mensagem(erro));
  return std::string(uri.get());
}

// The state of one ShowItems call, owned by the GDBus callback until the answer comes.
struct ChamadaMostrar {
  SistemaAbertura::AoTerminar ao_terminar;
};

void ao_responder_mostrar(GObject* origem, GAsyncResult* resultado, gpointer dados) {
  // Takes back the ChamadaMostrar that mostrar_no_gerenciador allocated, so it is freed once
  // ao_terminar has run, whatever the outcome.
  std::unique_ptr<ChamadaMostrar> chamada(static_cast<ChamadaMostrar*>(dados));
  GError* bruto = nullptr;
  std::unique_ptr<GVariant, LiberaVariant> resposta(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(origem), resultado, &bruto));
  Erro erro(bruto);
  // A null reply covers every failure, including no answer within espera_ milliseconds.
  if (!resposta) {
    chamada->ao_terminar(std::unexpected(mensagem(erro)));
  } else {
    chamada->ao_terminar({});
  }
}

class SistemaGio final : public SistemaAbertura {
 public:
  explicit SistemaGio(std::chrono::milliseconds espera) : espera_(espera) {}

  std::expected<void, std::string> abrir_uri(
      const std::string& uri, const std::optional<std::string>& aplicativo) override {
    GError* bruto = nullptr;
    if (!aplicativo) {
      gboolean ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &bruto);
      Erro erro(bruto);
      if (!ok) return std::unexpected(mensagem(erro));
      return {};
    }
    // A named application is looked up among the installed desktop entries only: its name never
    // becomes a command line.
    std::string id = *aplicativo;
    // "org.gnome.Epiphany" becomes "org.gnome.Epiphany.desktop"; an id that already ends in
    // ".desktop" is kept as it is.
    if (!id.ends_with(".desktop")) id += ".desktop";
    Ref<GDesktopAppInfo> app(g_desktop_app_info_new(id.c_str()));
    if (!app) return std::unexpected("aplicativo não encontrado: " + *aplicativo);
    // A one-node list on the stack that borrows uri's buffer; it only needs to live through the
    // synchronous launch call.
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    gboolean ok = g_app_info_launch_uris(G_APP_INFO(app.get()), &uris, nullptr, &bruto);
    Erro erro(bruto);
    if (!ok) return std::unexpected(mensagem(erro));
    return {};
  }

  void mostrar_no_gerenciador(const std::filesystem::path& arquivo,
                              AoTerminar ao_terminar) override {
    auto uri = uri_de_arquivo(arquivo);
    // A path that cannot become a URI is reported through ao_terminar before this method returns.
    if (!uri) {
      ao_terminar(std::unexpected(uri.error()));
      return;
    }
    GError* bruto = nullptr;
    Ref<GDBusConnection> sessao(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &bruto));
    Erro erro(bruto);
    if (!sessao) {
      ao_terminar(std::unexpected(mensagem(erro)));
      return;
    }
    const gchar* lista[] = {uri->c_str(), nullptr};
    // Ownership of this allocation passes through the call's user data to ao_responder_mostrar,
    // which frees it.
    auto* chamada = new ChamadaMostrar{std::move(ao_terminar)};
    // The empty startup id lets the file manager raise its window without a launch context.
    g_dbus_connection_call(sessao.get(), "org.freedesktop.FileManager1",
                           "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
                           "ShowItems", g_variant_new("(^ass)", lista, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(espera_.count()), nullptr,
                           ao_responder_mostrar, chamada);
  }

  // Opens the folder's file URI with the default handler, as abrir_uri does with no application.
  std::expected<void, std::string> abrir_pasta(const std::filesystem::path& pasta) override {
    auto uri = uri_de_arquivo(pasta);
    if (!uri) return std::unexpected(uri.error());
    return abrir_uri(*uri, std::nullopt);
  }

 private:
  std::chrono::milliseconds espera_;
};

}  // namespace

// espera_gerenciador becomes the ShowItems timeout; it defaults to ESPERA_GERENCIADOR, 3000
// milliseconds.
std::shared_ptr<SistemaAbertura> criar_sistema_gio(std::chrono::milliseconds espera_gerenciador) {
  return std::make_shared<SistemaGio>(espera_gerenciador);
}

std::unique_ptr<Opener> criar_opener() { return std::make_unique<Opener>(criar_sistema_gio()); }

}  // namespace vantri::plataforma::opener
