// A thread of its own with a GMainContext and a private connection subscribed to the signals.
#include "integracao/harness/observador_fprint.hpp"

#include <gio/gio.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace vantri::testes::integracao {

// Shared by the caller's thread and the listener thread: eventos is guarded by trava, and chegou
// wakes esperar each time ao_sinal appends.
struct ObservadorVerificacao::Estado {
  mutable std::mutex trava;
  mutable std::condition_variable chegou;
  std::vector<std::string> eventos;
  GMainContext* contexto = g_main_context_new();
  GMainLoop* laco = g_main_loop_new(contexto, FALSE);
  std::thread fio;

  ~Estado() {
    g_main_loop_unref(laco);
    g_main_context_unref(contexto);
  }

  // Runs on the listener thread; VerifyFingerSelected is recorded as "selected", VerifyStatus as
  // its result string, and the final flag is read but not kept.
  static void ao_sinal(GDBusConnection*, const char*, const char*, const char*, const char* sinal,
                       GVariant* parametros, gpointer dados) {
    auto* e = static_cast<Estado*>(dados);
    std::string evento = "selected";
    if (std::string(sinal) == "VerifyStatus") {
      const char* r = nullptr;
      gboolean final = FALSE;
      g_variant_get(parametros, "(&sb)", &r, &final);
      evento = r;
    }
    std::lock_guard t(e->trava);
    e->eventos.push_back(evento);
    e->chegou.notify_all();
  }
};

ObservadorVerificacao::ObservadorVerificacao(const std::string& endereco)
    : estado_(std::make_shared<Estado>()) {
  std::promise<void> pronto;
  auto futuro = pronto.get_future();
  // The thread gets a raw pointer to Estado; the destructor joins it while estado_ still holds the
  // object.
  estado_->fio = std::thread([e = estado_.get(), endereco, &pronto] {
    g_main_context_push_thread_default(e->contexto);
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        endereco.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    guint ids[2] = {0, 0};
    if (c != nullptr) {
      int i = 0;
      // ids keeps both subscriptions so they can be removed after the loop ends; a null sender and
      // object path accept the signals from any device object.
      for (const char* sinal : {"VerifyStatus", "VerifyFingerSelected"})
        ids[i++] = g_dbus_connection_signal_subscribe(
            c, nullptr, "net.reactivated.Fprint.Device", sinal, nullptr, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &Estado::ao_sinal, e, nullptr);
      // A round trip to the bus: the match rules are in place once it returns.
      GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (r != nullptr) g_variant_unref(r);
    }
    // Set even when the connection failed, so the constructor never waits forever; such an
    // observer just sees no events.
    pronto.set_value();
    g_main_loop_run(e->laco);
    if (c != nullptr) {
      for (guint id : ids) g_dbus_connection_signal_unsubscribe(c, id);
      g_dbus_connection_close_sync(c, nullptr, nullptr);
      g_object_unref(c);
    }
    // Once the loop has stopped, sources still pending on the context run before it is popped.
    while (g_main_context_iteration(e->contexto, FALSE)) {
    }
    g_main_context_pop_thread_default(e->contexto);
  });
  futuro.wait();
}

ObservadorVerificacao::~ObservadorVerificacao() {
  // The quit is scheduled on the listener's own context, so g_main_loop_quit runs on that thread;
  // join then waits for its cleanup.
  g_main_context_invoke(
      estado_->contexto,
      [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      estado_->laco);
  estado_->fio.join();
}

std::vector<std::string> ObservadorVerificacao::eventos() const {
  std::lock_guard t(estado_->trava);
  return estado_->eventos;
}

// The predicate is checked under the lock before any wait, so esperar(2, ...) returns true at once
// when two events are already there; otherwise true only if the count reached n before limite.
bool ObservadorVerificacao::esperar(std::size_t n, std::chrono::milliseconds limite) const {
  std::unique_lock t(estado_->trava);
  return estado_->chegou.wait_for(t, limite, [&] { return estado_->eventos.size() >= n; });
}

}  // namespace vantri::testes::integracao
