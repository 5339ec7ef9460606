// GDBus client for enrollment: a private connection, Claim, EnrollStart, EnrollStatus signals.
#include "integracao/harness/fprint_cadastro.hpp"

#include <gio/gio.h>

#include <chrono>
#include <thread>

namespace vantri::testes::integracao {
namespace {

constexpr const char* kServico = "net.reactivated.Fprint";
constexpr const char* kLeitor = "net.reactivated.Fprint.Device";

// Filled by ao_status on this same thread while cadastrar_dedo iterates its context, so it needs
// no lock; chegou tells a fresh signal from the reset state.
struct Status {
  std::string resultado;
  bool final = false;
  bool chegou = false;
};

void ao_status(GDBusConnection*, const char*, const char*, const char*, const char*,
               GVariant* parametros, gpointer dados) {
  auto* s = static_cast<Status*>(dados);
  const char* r = nullptr;
  gboolean f = FALSE;
  // "(&sb)" borrows the string from the variant, so it is copied into resultado before the
  // callback returns.
  g_variant_get(parametros, "(&sb)", &r, &f);
  s->resultado = r;
  s->final = f == TRUE;
  s->chegou = true;
}

// Uses the manager interface for the manager's path and the device interface for any other path,
// and waits up to 10 s. On error it prints the message and returns false; on success the reply
// goes to saida for the caller to unref, or is dropped.
bool chamar(GDBusConnection* c, const std::string& caminho, const char* metodo, GVariant* p,
            GVariant** saida = nullptr) {
  GError* e = nullptr;
  GVariant* r = g_dbus_connection_call_sync(
      c, kServico, caminho.c_str(),
      caminho == "/net/reactivated/Fprint/Manager" ? "net.reactivated.Fprint.Manager" : kLeitor,
      metodo, p, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &e);
  if (e != nullptr) {
    g_printerr("%s: %s\n", metodo, e->message);
    g_error_free(e);
    return false;
  }
  if (saida != nullptr)
    *saida = r;
  else
    g_variant_unref(r);
  return true;
}

}  // namespace

bool cadastrar_dedo(const std::string& endereco, const std::string& dedo,
                    const std::function<bool()>& escanear) {
  // The private context is made thread default before the connection exists, so EnrollStatus
  // callbacks run only when this function iterates it.
  GMainContext* contexto = g_main_context_new();
  g_main_context_push_thread_default(contexto);
  GError* e = nullptr;
  GDBusConnection* c = g_dbus_connection_new_for_address_sync(
      endereco.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &e);
  bool ok = false;
  if (c != nullptr) {
    GVariant* r = nullptr;
    if (chamar(c, "/net/reactivated/Fprint/Manager", "GetDefaultDevice", nullptr, &r)) {
      const char* p = nullptr;
      g_variant_get(r, "(&o)", &p);
      const std::string caminho = p;
      g_variant_unref(r);
      Status status;
      guint id = g_dbus_connection_signal_subscribe(
          c, kServico, kLeitor, "EnrollStatus", caminho.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
          ao_status, &status, nullptr);
      // Claim must succeed before EnrollStart; each step that succeeded is undone in reverse:
      // EnrollStop, then Release, then the unsubscription.
      if (chamar(c, caminho, "Claim", g_variant_new("(s)", ""))) {
        if (chamar(c, caminho, "EnrollStart", g_variant_new("(s)", dedo.c_str()))) {
          // At most 20 stages; each resets the status, triggers one scan and waits up to 10 s for
          // the next EnrollStatus, iterating without blocking and sleeping 2 ms when nothing was
          // dispatched.
          for (int estagio = 0; estagio < 20 && !ok; ++estagio) {
            status = {};
            escanear();
            const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!status.chegou && std::chrono::steady_clock::now() < fim) {
              if (!g_main_context_iteration(contexto, FALSE))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // No signal in time ends the enrollment as failed, as does a final status other than
            // enroll-completed; a non-final status goes on to the next scan.
            if (!status.chegou) break;
            if (status.resultado == "enroll-completed")
              ok = true;
            else if (status.final)
              break;
          }
          chamar(c, caminho, "EnrollStop", nullptr);
        }
        chamar(c, caminho, "Release", nullptr);
      }
      g_dbus_connection_signal_unsubscribe(c, id);
    }
    g_dbus_connection_close_sync(c, nullptr, nullptr);
    g_object_unref(c);
  } else {
    g_error_free(e);
  }
  // Dispatches whatever is still pending on the context before it is popped and freed.
  while (g_main_context_iteration(contexto, FALSE)) {
  }
  g_main_context_pop_thread_default(contexto);
  g_main_context_unref(contexto);
  return ok;
}

}  // namespace vantri::testes::integracao
