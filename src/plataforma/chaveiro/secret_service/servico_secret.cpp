// The only file that speaks to libsecret: the item schema, RAII owners of its objects, the
// watchdog that cancels a call that runs past its time limit, and the mapping of its errors.
#include "plataforma/chaveiro/secret_service/servico_secret.hpp"

#include <libsecret/secret.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vantri::plataforma::chaveiro::secret_service {
namespace {

struct LiberarObjeto {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct LiberarTabela {
  void operator()(GHashTable* p) const { g_hash_table_unref(p); }
};
struct LiberarErro {
  void operator()(GError* p) const { g_error_free(p); }
};
struct LiberarValor {
  void operator()(SecretValue* p) const { secret_value_unref(p); }
};
struct LiberarLista {
  void operator()(GList* p) const { g_list_free_full(p, g_object_unref); }
};
using Cancelavel = std::unique_ptr<GCancellable, LiberarObjeto>;
using Colecao = std::unique_ptr<SecretCollection, LiberarObjeto>;
using Servico = std::unique_ptr<SecretService, LiberarObjeto>;
using Tabela = std::unique_ptr<GHashTable, LiberarTabela>;
using Erro = std::unique_ptr<GError, LiberarErro>;
using Valor = std::unique_ptr<SecretValue, LiberarValor>;
using Lista = std::unique_ptr<GList, LiberarLista>;

// The schema of the vault's items. The `protecao` and `estado-dominio` attributes carry the
// emulated access control; they never hold secret material.
const SecretSchema* esquema() {
  static const SecretSchema valor = [] {
    SecretSchema s{};
    s.name = "ai.vantri.desktop.Cofre";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {kAtributoServico, SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {kAtributoConta, SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[2] = {kAtributoProtecao, SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[3] = {kAtributoEstadoDominio, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &valor;
}

}  // namespace

// A GCancellable that a watchdog thread cancels when the time limit passes first. Every sync call
// of one operation takes it, so a daemon that stopped answering costs at most the limit.
class SessaoSecret::Prazo {
 public:
  explicit Prazo(std::chrono::milliseconds limite)
      : cancelavel_(g_cancellable_new()),
        vigia_([c = cancelavel_.get(), limite](std::stop_token parar) {
          std::mutex m;
          std::condition_variable_any cv;
          std::unique_lock trava(m);
          if (!cv.wait_for(trava, parar, limite, [&] { return parar.stop_requested(); }))
            g_cancellable_cancel(c);
        }) {}
  GCancellable* get() const { return cancelavel_.get(); }

 private:
  Cancelavel cancelavel_;  // declared first: outlives the watchdog
  std::jthread vigia_;
};

namespace {

OSStatus traduzir(const GError* e) {
  if (g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
      g_error_matches(e, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
      g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
      g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT))
    return kComponenteInterno;
  if (e->domain == SECRET_ERROR) {
    if (e->code == SECRET_ERROR_IS_LOCKED) return kInteracaoNaoPermitida;
    if (e->code == SECRET_ERROR_NO_SUCH_OBJECT) return kItemNaoEncontrado;
    return kComponenteInterno;
  }
  if (g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
    return kIndisponivel;
  // Connecting to the bus itself failed (no bus at this address, no address at all).
  if (e->domain == G_IO_ERROR) return kIndisponivel;
  return kComponenteInterno;
}

// The status of a failed call. When the service is gone from the bus, libsecret's shared service
// object still speaks to the daemon that left, and would keep failing after a new one starts: it is
// dropped here, so the next operation connects afresh. (libsecret drops it by itself only when its
// name watch runs, which needs a main loop on the context where the object was first made.)
OSStatus status_de(const GError* e) {
  const OSStatus status = traduzir(e);
  if (status == kIndisponivel) secret_service_disconnect();
  return status;
}

// kSucesso when the default collection exists and is unlocked. Stores never meet an unlock
// prompt because a locked collection is refused here first.
OSStatus verificar_colecao(GCancellable* cancelavel) {
  GError* bruto = nullptr;
  Servico servico(secret_service_get_sync(SECRET_SERVICE_NONE, cancelavel, &bruto));
  Erro erro(bruto);
  if (erro) return status_de(erro.get());
  Colecao colecao(secret_collection_for_alias_sync(servico.get(), SECRET_COLLECTION_DEFAULT,
                                                   SECRET_COLLECTION_NONE, cancelavel, &bruto));
  erro.reset(bruto);
  if (erro) return status_de(erro.get());
  if (!colecao) return kIndisponivel;  // no default collection: making one needs a prompt
  if (secret_collection_get_locked(colecao.get())) return kInteracaoNaoPermitida;
  return kSucesso;
}

// A hash table borrowing the strings of `atributos`, which must outlive it.
Tabela tabela_de(const Atributos& atributos) {
  Tabela t(g_hash_table_new(g_str_hash, g_str_equal));
  for (const auto& [nome, valor] : atributos)
    g_hash_table_insert(t.get(), const_cast<char*>(nome.c_str()), const_cast<char*>(valor.c_str()));
  return t;
}

Atributos atributos_de(GHashTable* tabela) {
  Atributos saida;
  GHashTableIter it;
  gpointer chave = nullptr;
  gpointer valor = nullptr;
  g_hash_table_iter_init(&it, tabela);
  while (g_hash_table_iter_next(&it, &chave, &valor))
    saida.emplace(static_cast<const char*>(chave), static_cast<const char*>(valor));
  return saida;
}

}  // namespace

SessaoSecret::SessaoSecret(std::unique_ptr<Prazo> prazo) : prazo_(std::move(prazo)) {}

SessaoSecret::~SessaoSecret() = default;

std::expected<std::unique_ptr<SessaoSecret>, OSStatus> SessaoSecret::abrir(
    std::chrono::milliseconds prazo) {
  auto p = std::make_unique<Prazo>(prazo);
  if (OSStatus s = verificar_colecao(p->get()); s != kSucesso) return std::unexpected(s);
  return std::unique_ptr<SessaoSecret>(new SessaoSecret(std::move(p)));
}

std::expected<std::vector<Atributos>, OSStatus> SessaoSecret::buscar(
    const Atributos& filtro) const {
  Tabela tabela = tabela_de(filtro);
  GError* bruto = nullptr;
  Lista itens(secret_password_searchv_sync(esquema(), tabela.get(), SECRET_SEARCH_ALL,
                                           prazo_->get(), &bruto));
  Erro erro(bruto);
  if (erro) return std::unexpected(status_de(erro.get()));
  std::vector<Atributos> saida;
  for (GList* l = itens.get(); l != nullptr; l = l->next) {
    Tabela atributos(secret_retrievable_get_attributes(SECRET_RETRIEVABLE(l->data)));
    if (atributos) saida.push_back(atributos_de(atributos.get()));
  }
  return saida;
}

std::expected<std::optional<BytesSecretos>, OSStatus> SessaoSecret::ler(
    const Atributos& filtro) const {
  Tabela tabela = tabela_de(filtro);
  GError* bruto = nullptr;
  Valor valor(secret_password_lookupv_binary_sync(esquema(), tabela.get(), prazo_->get(), &bruto));
  Erro erro(bruto);
  if (erro) return std::unexpected(status_de(erro.get()));
  if (!valor) return std::optional<BytesSecretos>{};
  gsize tamanho = 0;
  const auto* bytes =
      reinterpret_cast<const std::uint8_t*>(secret_value_get(valor.get(), &tamanho));
  BytesSecretos copia(std::span<const std::uint8_t>(bytes, tamanho));
  valor.reset();  // libsecret wipes its copy when the last reference goes
  return std::optional<BytesSecretos>(std::move(copia));
}

OSStatus SessaoSecret::guardar(const Atributos& atributos, const std::string& rotulo,
                               std::span<const std::uint8_t> dados) const {
  Tabela tabela = tabela_de(atributos);
  Valor valor(secret_value_new(reinterpret_cast<const gchar*>(dados.data()),
                               static_cast<gssize>(dados.size()), "application/octet-stream"));
  GError* bruto = nullptr;
  gboolean ok =
      secret_password_storev_binary_sync(esquema(), tabela.get(), SECRET_COLLECTION_DEFAULT,
                                         rotulo.c_str(), valor.get(), prazo_->get(), &bruto);
  Erro erro(bruto);
  if (erro) return status_de(erro.get());
  return ok ? kSucesso : kComponenteInterno;
}

std::expected<bool, OSStatus> SessaoSecret::apagar(const Atributos& filtro) const {
  Tabela tabela = tabela_de(filtro);
  GError* bruto = nullptr;
  gboolean apagou = secret_password_clearv_sync(esquema(), tabela.get(), prazo_->get(), &bruto);
  Erro erro(bruto);
  if (erro) return std::unexpected(status_de(erro.get()));
  return apagou == TRUE;
}

}  // namespace vantri::plataforma::chaveiro::secret_service
