// The only file of the fprintd adapter that speaks GDBus. Calls are synchronous with a time
// limit; signals land in a main context of this object's own, iterated by proximo_evento().
#include "plataforma/biometria/fprintd/dbus_fprint.hpp"

#include <gio/gio.h>

#include <deque>

namespace vantri::plataforma::biometria::fprintd {
namespace {

constexpr const char* kServico = "net.reactivated.Fprint";
constexpr const char* kGerente = "/net/reactivated/Fprint/Manager";
constexpr const char* kInterfaceGerente = "net.reactivated.Fprint.Manager";
constexpr const char* kInterfaceLeitor = "net.reactivated.Fprint.Device";

struct LiberarErro {
  void operator()(GError* e) const { g_error_free(e); }
};
struct LiberarVariante {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Erro = std::unique_ptr<GError, LiberarErro>;
using Variante = std::unique_ptr<GVariant, LiberarVariante>;

// fprintd's remote errors map by name. Transport errors meaning no owner, no reply or a closed
// connection map to `sem_servico`: for example, NameHasNoOwner gives kSemServico during
// GetDefaultDevice and kServicoSumiu during Claim.
FalhaFprint falha_de(const GError* e, FalhaFprint sem_servico) {
  if (g_dbus_error_is_remote_error(e)) {
    char* nome = g_dbus_error_get_remote_error(e);
    std::string remoto = nome != nullptr ? nome : "";
    g_free(nome);
    if (remoto == "net.reactivated.Fprint.Error.NoSuchDevice") return FalhaFprint::kSemLeitor;
    if (remoto == "net.reactivated.Fprint.Error.NoEnrolledPrints") return FalhaFprint::kSemDedos;
  }
  if (g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
      g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
      g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
      g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED))
    return sem_servico;
  return FalhaFprint::kOutra;
}

// Makes `contexto` the thread's default while it lives, so that the connection and its signal
// subscriptions deliver there.
class ContextoPadrao {
 public:
  // Used only as a scope guard in abrir: the push and the pop always pair on the same thread.
  explicit ContextoPadrao(GMainContext* c) : c_(c) { g_main_context_push_thread_default(c_); }
  ~ContextoPadrao() { g_main_context_pop_thread_default(c_); }
  ContextoPadrao(const ContextoPadrao&) = delete;
  ContextoPadrao& operator=(const ContextoPadrao&) = delete;

 private:
  GMainContext* c_;
};

}  // namespace

// fila is filled by callbacks dispatched on contexto and drained by proximo_evento, both on the
// reader's thread, so it has no lock.
struct LeitorFprint::Estado {
  // Each reader has a context of its own, so its signals are dispatched only while this reader
  // iterates it.
  GMainContext* contexto = g_main_context_new();
  GDBusConnection* conexao = nullptr;
  std::string caminho;
  int prazo_ms = 5000;
  std::deque<EventoVerificacao> fila;
  guint assinatura_status = 0;
  guint assinatura_dedo = 0;
  guint assinatura_dono = 0;
  gulong sinal_fechou = 0;

  // The subscriptions and the "closed" handler are removed before the close, so no callback
  // holding this Estado runs afterwards. contexto is then iterated without blocking until nothing
  // is pending, and only then released.
  ~Estado() {
    if (conexao != nullptr) {
      for (guint id : {assinatura_status, assinatura_dedo, assinatura_dono})
        if (id != 0) g_dbus_connection_signal_unsubscribe(conexao, id);
      if (sinal_fechou != 0) g_signal_handler_disconnect(conexao, sinal_fechou);
      g_dbus_connection_close_sync(conexao, nullptr, nullptr);
      g_object_unref(conexao);
    }
    while (g_main_context_iteration(contexto, FALSE)) {
    }
    g_main_context_unref(contexto);
  }

  // This is a synchronous call limited to prazo_ms. A null reply type accepts any reply, and
  // Variante owns the returned reply. The default kServicoSumiu reflects that, once abrir has
  // found the reader, a missing owner means the daemon left.
  std::expected<Variante, FalhaFprint> chamar(
      const char* caminho_objeto, const char* interface, const char* metodo, GVariant* parametros,
      const GVariantType* tipo_resposta, FalhaFprint sem_servico = FalhaFprint::kServicoSumiu) {
    GError* bruto = nullptr;
    GVariant* r = g_dbus_connection_call_sync(conexao, kServico, caminho_objeto, interface, metodo,
                                              parametros, tipo_resposta, G_DBUS_CALL_FLAGS_NONE,
                                              prazo_ms, nullptr, &bruto);
    Erro erro(bruto);
    if (erro) return std::unexpected(falha_de(erro.get(), sem_servico));
    return Variante(r);
  }

  // Runs while contexto is iterated on the reader's thread and queues at most one event per
  // signal. The "&s" strings are borrowed and copied into the event before parametros is released.
  // A NameOwnerChanged with a non-empty new owner means the service is still owned, so it is
  // ignored.
  static void ao_sinal(GDBusConnection*, const char*, const char*, const char*, const char* sinal,
                       GVariant* parametros, gpointer dados) {
    auto* estado = static_cast<Estado*>(dados);
    EventoVerificacao evento;
    const std::string nome = sinal;
    if (nome == "VerifyStatus") {
      const char* resultado = nullptr;
      gboolean final = FALSE;
      g_variant_get(parametros, "(&sb)", &resultado, &final);
      evento.resultado = resultado;
      evento.final = final == TRUE;
    } else if (nome == "VerifyFingerSelected") {
      evento.tipo = EventoVerificacao::Tipo::kDedoSelecionado;
    } else if (nome == "NameOwnerChanged") {
      const char* novo = nullptr;
      g_variant_get(parametros, "(&s&s&s)", nullptr, nullptr, &novo);
      if (novo != nullptr && *novo != '\0') return;
      evento.tipo = EventoVerificacao::Tipo::kServicoSumiu;
    } else {
      return;
    }
    estado->fila.push_back(std::move(evento));
  }

  // A closed connection becomes a final kServicoSumiu event, so a waiting proximo_evento returns
  // instead of blocking.
  static void ao_fechar(GDBusConnection*, gboolean, GError*, gpointer dados) {
    static_cast<Estado*>(dados)->fila.push_back(
        {EventoVerificacao::Tipo::kServicoSumiu, std::string{}, true});
  }
};

LeitorFprint::LeitorFprint(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}

LeitorFprint::~LeitorFprint() = default;

// contexto is the thread default for the whole of abrir, so the connection created here and its
// subscriptions deliver to contexto. Any early return destroys estado, which undoes what was set
// up so far.
std::expected<std::unique_ptr<LeitorFprint>, FalhaFprint> LeitorFprint::abrir(
    std::chrono::milliseconds prazo) {
  auto estado = std::make_unique<Estado>();
  // The count is narrowed to int, the type GDBus takes for its timeout.
  estado->prazo_ms = static_cast<int>(prazo.count());
  ContextoPadrao padrao(estado->contexto);

  GError* bruto = nullptr;
  char* endereco = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &bruto);
  Erro erro(bruto);
  if (erro) return std::unexpected(FalhaFprint::kSemServico);
  estado->conexao = g_dbus_connection_new_for_address_sync(
      endereco,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &bruto);
  g_free(endereco);
  erro.reset(bruto);
  if (erro) return std::unexpected(FalhaFprint::kSemServico);
  // Keeps a closed connection from ending the process; the "closed" handler reports it instead.
  g_dbus_connection_set_exit_on_close(estado->conexao, FALSE);

  // Asked with kSemServico as the fallback, so a bus without fprintd reports kSemServico, and
  // NoSuchDevice reports kSemLeitor.
  auto padrao_leitor = estado->chamar(kGerente, kInterfaceGerente, "GetDefaultDevice", nullptr,
                                      G_VARIANT_TYPE("(o)"), FalhaFprint::kSemServico);
  if (!padrao_leitor) return std::unexpected(padrao_leitor.error());
  const char* caminho = nullptr;
  // "&o" borrows from the reply, so the path is copied into caminho before padrao_leitor is
  // released.
  g_variant_get(padrao_leitor->get(), "(&o)", &caminho);
  estado->caminho = caminho;

  // The raw pointer is the callbacks' user data. It stays valid after the unique_ptr moves into
  // LeitorFprint, because the Estado object itself is not moved.
  Estado* e = estado.get();
  estado->assinatura_status = g_dbus_connection_signal_subscribe(
      e->conexao, kServico, kInterfaceLeitor, "VerifyStatus", e->caminho.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &Estado::ao_sinal, e, nullptr);
  estado->assinatura_dedo = g_dbus_connection_signal_subscribe(
      e->conexao, kServico, kInterfaceLeitor, "VerifyFingerSelected", e->caminho.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &Estado::ao_sinal, e, nullptr);
  // Filtered to NameOwnerChanged with fprintd's name as its first argument, so only changes of
  // that name's owner reach ao_sinal.
  estado->assinatura_dono = g_dbus_connection_signal_subscribe(
      e->conexao, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", kServico, G_DBUS_SIGNAL_FLAGS_NONE, &Estado::ao_sinal, e, nullptr);
  estado->sinal_fechou = g_signal_connect(e->conexao, "closed", G_CALLBACK(&Estado::ao_fechar), e);
  return std::unique_ptr<LeitorFprint>(new LeitorFprint(std::move(estado)));
}

std::expected<std::string, FalhaFprint> LeitorFprint::caminho() const { return estado_->caminho; }

// A property value that is not a string yields an empty name rather than a failure.
std::expected<std::string, FalhaFprint> LeitorFprint::nome() const {
  auto r = estado_->chamar(estado_->caminho.c_str(), "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", kInterfaceLeitor, "name"), G_VARIANT_TYPE("(v)"));
  if (!r) return std::unexpected(r.error());
  GVariant* interno = nullptr;
  g_variant_get(r->get(), "(v)", &interno);
  Variante valor(interno);
  if (!g_variant_is_of_type(valor.get(), G_VARIANT_TYPE_STRING)) return std::string{};
  return std::string(g_variant_get_string(valor.get(), nullptr));
}

// Asked for the empty user name, as Claim is. The reply's string array is copied out one entry at
// a time, and an empty array gives an empty vector.
std::expected<std::vector<std::string>, FalhaFprint> LeitorFprint::dedos_cadastrados() const {
  auto r = estado_->chamar(estado_->caminho.c_str(), kInterfaceLeitor, "ListEnrolledFingers",
                           g_variant_new("(s)", ""), G_VARIANT_TYPE("(as)"));
  if (!r) return std::unexpected(r.error());
  std::vector<std::string> dedos;
  GVariantIter* it = nullptr;
  const char* dedo = nullptr;
  g_variant_get(r->get(), "(as)", &it);
  while (g_variant_iter_next(it, "&s", &dedo)) dedos.emplace_back(dedo);
  g_variant_iter_free(it);
  return dedos;
}

std::expected<void, FalhaFprint> LeitorFprint::reivindicar() {
  auto r = estado_->chamar(estado_->caminho.c_str(), kInterfaceLeitor, "Claim",
                           g_variant_new("(s)", ""), nullptr);
  if (!r) return std::unexpected(r.error());
  return {};
}

void LeitorFprint::liberar() {
  (void)estado_->chamar(estado_->caminho.c_str(), kInterfaceLeitor, "Release", nullptr, nullptr);
}

std::expected<void, FalhaFprint> LeitorFprint::iniciar_verificacao() {
  auto r = estado_->chamar(estado_->caminho.c_str(), kInterfaceLeitor, "VerifyStart",
                           g_variant_new("(s)", "any"), nullptr);
  if (!r) return std::unexpected(r.error());
  return {};
}

void LeitorFprint::parar_verificacao() {
  (void)estado_->chamar(estado_->caminho.c_str(), kInterfaceLeitor, "VerifyStop", nullptr, nullptr);
}

// interromper is checked before the queue, so a stop or choice wins over events already queued.
// The blocking iteration returns after a dispatch or after acordar, and the loop then checks
// again.
std::optional<EventoVerificacao> LeitorFprint::proximo_evento(
    const std::function<bool()>& interromper) {
  while (true) {
    if (interromper()) return std::nullopt;
    if (!estado_->fila.empty()) {
      EventoVerificacao evento = std::move(estado_->fila.front());
      estado_->fila.pop_front();
      return evento;
    }
    g_main_context_iteration(estado_->contexto, TRUE);
  }
}

void LeitorFprint::descartar_eventos() {
  // A signal sent before a method's reply is already queued on the context when the call returns.
  while (g_main_context_iteration(estado_->contexto, FALSE)) {
  }
  estado_->fila.clear();
}

// The only member meant for other threads; g_main_context_wakeup makes a blocked
// g_main_context_iteration return.
void LeitorFprint::acordar() { g_main_context_wakeup(estado_->contexto); }

}  // namespace vantri::plataforma::biometria::fprintd
