// libsoup 3 adapter: the HTTP stack the webview already loads, with GIO's TLS (GnuTLS, the
// system's trust store) and GIO's default proxy resolver (the desktop's proxy settings), so the
// update check leaves the machine the way the window's pages do. Each call runs on a main context
// of its own, pushed as the calling thread's default, and iterates it until the transfer ends: the
// GTK main loop is never touched. Redirects are followed here, one hop at a time, so that each
// target can be checked to be https; the time limits are watched by a ticker on the same context
// that cancels the transfer.
#include "plataforma/atualizador/cliente_https.hpp"

#include <libsoup/soup.h>
#include <malloc.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "plataforma/shell/objeto_g.hpp"

namespace vantri::plataforma::atualizador {

namespace {

using shell::ObjetoG;

constexpr int MAXIMO_REDIRECIONAMENTOS = 5;
constexpr guint INTERVALO_RELOGIO_MS = 100;

std::unexpected<ErroAtualizador> falha(std::string mensagem) {
  return std::unexpected(ErroAtualizador{std::move(mensagem)});
}

struct LiberaErro {
  void operator()(GError* e) const { g_error_free(e); }
};
using Erro = std::unique_ptr<GError, LiberaErro>;

struct LiberaUri {
  void operator()(GUri* u) const { g_uri_unref(u); }
};
using Uri = std::unique_ptr<GUri, LiberaUri>;

// A main context of this call's own, the thread's default while the call runs. Sources ready
// when the call ends (a session's idle cleanup) are dispatched before it goes, a bounded number
// of times.
class ContextoProprio {
 public:
  ContextoProprio() : contexto_(g_main_context_new()) {
    g_main_context_push_thread_default(contexto_);
  }
  ~ContextoProprio() {
    for (int i = 0; i < 100 && g_main_context_iteration(contexto_, FALSE); ++i) {
    }
    g_main_context_pop_thread_default(contexto_);
    g_main_context_unref(contexto_);
  }
  ContextoProprio(const ContextoProprio&) = delete;
  ContextoProprio& operator=(const ContextoProprio&) = delete;
  GMainContext* get() const { return contexto_; }

 private:
  GMainContext* contexto_;
};

// Where the body goes; returns false to abort the transfer.
struct Receptor {
  std::function<bool(const char*, std::size_t)> gravar;
  std::uint64_t maximo = 0;
};

// The transfer's clock: a connection must be made within tempo_conexao; after that, fewer than
// velocidade_minima × tempo_lento bytes in any tempo_lento window is a stall. Either cancels.
class Relogio {
 public:
  Relogio(GMainContext* contexto, const LimitesRede& limites)
      : limites_(limites), cancelavel_(ObjetoG<GCancellable>::assumir(g_cancellable_new())) {
    fonte_ = g_timeout_source_new(INTERVALO_RELOGIO_MS);
    g_source_set_callback(fonte_, &Relogio::ao_tique, this, nullptr);
    g_source_attach(fonte_, contexto);
    conectando();
  }
  ~Relogio() {
    g_source_destroy(fonte_);
    g_source_unref(fonte_);
  }
  Relogio(const Relogio&) = delete;
  Relogio& operator=(const Relogio&) = delete;

  GCancellable* cancelavel() const { return cancelavel_.get(); }
  const char* motivo() const { return motivo_; }  // why the clock cancelled, or null

  void conectando() {
    conectando_ = true;
    inicio_ = g_get_monotonic_time();
  }
  void conectado() {
    conectando_ = false;
    inicio_ = g_get_monotonic_time();
    recebidos_janela_ = 0;
  }
  void recebidos(std::size_t n) { recebidos_janela_ += n; }

  // Follows the connection steps of `mensagem`: a new connection restarts the connect limit.
  void observar(SoupMessage* mensagem) {
    g_signal_connect(mensagem, "network-event", G_CALLBACK(&Relogio::ao_evento_rede), this);
  }

 private:
  static void ao_evento_rede(SoupMessage*, GSocketClientEvent evento, GIOStream*, gpointer dados) {
    auto* relogio = static_cast<Relogio*>(dados);
    if (evento == G_SOCKET_CLIENT_RESOLVING) relogio->conectando();
    if (evento == G_SOCKET_CLIENT_COMPLETE) relogio->conectado();
  }

  static gboolean ao_tique(gpointer dados) {
    auto* relogio = static_cast<Relogio*>(dados);
    auto decorrido = g_get_monotonic_time() - relogio->inicio_;
    const auto& limites = relogio->limites_;
    if (relogio->conectando_) {
      if (decorrido >= static_cast<gint64>(limites.tempo_conexao.count()) * G_USEC_PER_SEC)
        relogio->cancelar("the connection timed out");
    } else if (decorrido >= static_cast<gint64>(limites.tempo_lento.count()) * G_USEC_PER_SEC) {
      auto minimo = static_cast<std::uint64_t>(limites.velocidade_minima) *
                    static_cast<std::uint64_t>(limites.tempo_lento.count());
      if (relogio->recebidos_janela_ < minimo) relogio->cancelar("the transfer stalled");
      relogio->inicio_ = g_get_monotonic_time();
      relogio->recebidos_janela_ = 0;
    }
    return G_SOURCE_CONTINUE;
  }

  void cancelar(const char* motivo) {
    if (motivo_ == nullptr) motivo_ = motivo;
    g_cancellable_cancel(cancelavel_.get());
  }

  const LimitesRede& limites_;
  ObjetoG<GCancellable> cancelavel_;
  GSource* fonte_ = nullptr;
  bool conectando_ = true;
  gint64 inicio_ = 0;
  std::uint64_t recebidos_janela_ = 0;
  const char* motivo_ = nullptr;
};

// Waits, iterating `contexto`, for the one asynchronous call given Espera::callback and this.
class Espera {
 public:
  static void callback(GObject*, GAsyncResult* resultado, gpointer dados) {
    static_cast<Espera*>(dados)->resultado_ = ObjetoG<GAsyncResult>::referenciar(resultado);
  }
  GAsyncResult* aguardar(GMainContext* contexto) {
    while (!resultado_) g_main_context_iteration(contexto, TRUE);
    return resultado_.get();
  }

 private:
  ObjetoG<GAsyncResult> resultado_;
};

std::string descrever(const Erro& erro, const Relogio& relogio) {
  if (relogio.motivo() != nullptr) return relogio.motivo();
  return std::string("transfer failed: ") + (erro ? erro->message : "unknown error");
}

bool eh_https(GUri* uri) { return g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0; }

bool eh_redirecionamento(guint status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The file GnuTLS reads as the system's trust store on Debian: the certificates ca-certificates
// collects.
constexpr const char* ANCORAS_SISTEMA = "/etc/ssl/certs/ca-certificates.crt";

// The trust anchors of one transfer: the test CA a test names, or the system's store. GIO's default
// database, once made, keeps the whole parsed store (about 4 MB) for the rest of the process's
// life, and every TLS connection makes it when it starts, even one given another database. So
// for the transfer this database is GIO's default, and the default goes back to unset when the
// transfer ends: the parsed store is then freed. Nothing else in this process uses TLS (the
// webview's connections live in its network process), and verification goes by the session's
// database either way. Without the system file, GIO's own default.
class Ancoras {
 public:
  static std::expected<Ancoras, ErroAtualizador> abrir(const OpcoesHttps& opcoes) {
    // GIO takes only absolute names for the anchors file.
    std::error_code ignorado;
    const std::string arquivo =
        opcoes.ca_exclusiva ? std::filesystem::absolute(*opcoes.ca_exclusiva, ignorado).string()
                            : ANCORAS_SISTEMA;
    if (!opcoes.ca_exclusiva && !g_file_test(arquivo.c_str(), G_FILE_TEST_IS_REGULAR))
      return Ancoras({});
    GError* bruto = nullptr;
    auto banco = ObjetoG<GTlsDatabase>::assumir(g_tls_file_database_new(arquivo.c_str(), &bruto));
    Erro erro(bruto);
    if (!banco) return falha("the CA file cannot be read: " + std::string(erro->message));
    g_tls_backend_set_default_database(g_tls_backend_get_default(), banco.get());
    return Ancoras(std::move(banco));
  }
  Ancoras(Ancoras&& outra) noexcept = default;
  Ancoras& operator=(Ancoras&&) = delete;
  ~Ancoras() {
    if (banco_) g_tls_backend_set_default_database(g_tls_backend_get_default(), nullptr);
  }
  GTlsDatabase* get() const { return banco_.get(); }  // null: GIO's default

 private:
  explicit Ancoras(ObjetoG<GTlsDatabase> banco) : banco_(std::move(banco)) {}
  ObjetoG<GTlsDatabase> banco_;
};

ObjetoG<SoupSession> criar_sessao(const OpcoesHttps& opcoes, const Ancoras& ancoras) {
  // The proxy resolver keeps its default: the desktop's proxy settings. Time limits are the
  // clock's.
  auto sessao = ObjetoG<SoupSession>::assumir(soup_session_new_with_options(
      "user-agent", opcoes.agente_usuario.c_str(), "timeout", 0u, "idle-timeout", 0u, nullptr));
  if (ancoras.get() != nullptr) soup_session_set_tls_database(sessao.get(), ancoras.get());
  // No Accept-Encoding: the body must arrive as the server holds it (the release is verified
  // byte for byte).
  soup_session_remove_feature_by_type(sessao.get(), SOUP_TYPE_CONTENT_DECODER);
  return sessao;
}

// Reads the body of an answer into the receptor, with the size cap counted as it arrives.
std::expected<void, ErroAtualizador> ler_corpo(GInputStream* corpo, SoupMessage* mensagem,
                                               Receptor& receptor, Relogio& relogio,
                                               GMainContext* contexto) {
  auto cabecalhos = soup_message_get_response_headers(mensagem);
  if (soup_message_headers_get_encoding(cabecalhos) == SOUP_ENCODING_CONTENT_LENGTH &&
      static_cast<std::uint64_t>(soup_message_headers_get_content_length(cabecalhos)) >
          receptor.maximo) {
    return falha("the answer is larger than allowed");
  }
  std::array<char, 64 * 1024> bloco;
  std::uint64_t recebidos = 0;
  for (;;) {
    Espera espera;
    g_input_stream_read_async(corpo, bloco.data(), bloco.size(), G_PRIORITY_DEFAULT,
                              relogio.cancelavel(), &Espera::callback, &espera);
    GError* bruto = nullptr;
    auto n = g_input_stream_read_finish(corpo, espera.aguardar(contexto), &bruto);
    Erro erro(bruto);
    if (n < 0) return falha(descrever(erro, relogio));
    if (n == 0) return {};
    auto tamanho = static_cast<std::size_t>(n);
    relogio.recebidos(tamanho);
    if (tamanho > receptor.maximo - recebidos) return falha("the answer is larger than allowed");
    recebidos += tamanho;
    if (!receptor.gravar(bloco.data(), tamanho)) return falha("the answer could not be stored");
  }
}

// One GET, redirects followed to https only; returns the final HTTP status.
std::expected<guint, ErroAtualizador> transferir(const std::string& url, std::string_view aceitar,
                                                 const OpcoesHttps& opcoes, Receptor& receptor,
                                                 bool falhar_em_erro_http) {
  // Declared in this order so that the session goes first: nothing it still holds can then call
  // into the clock, its last sources run on a context that is still there, and the anchors are
  // released last.
  auto ancoras = Ancoras::abrir(opcoes);
  if (!ancoras) return std::unexpected(ancoras.error());
  ContextoProprio contexto;
  Relogio relogio(contexto.get(), opcoes.limites);
  auto sessao = criar_sessao(opcoes, *ancoras);
  const std::string cabecalho_accept(aceitar);

  Uri uri(g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr));
  for (int saltos = 0;; ++saltos) {
    if (!uri || !eh_https(uri.get())) return falha("only https addresses are fetched");
    auto mensagem = ObjetoG<SoupMessage>::assumir(soup_message_new_from_uri("GET", uri.get()));
    if (!mensagem) return falha("the address cannot be requested");
    soup_message_add_flags(mensagem.get(), SOUP_MESSAGE_NO_REDIRECT);
    soup_message_headers_replace(soup_message_get_request_headers(mensagem.get()), "Accept",
                                 cabecalho_accept.c_str());
    relogio.observar(mensagem.get());

    Espera espera;
    soup_session_send_async(sessao.get(), mensagem.get(), G_PRIORITY_DEFAULT, relogio.cancelavel(),
                            &Espera::callback, &espera);
    GError* bruto = nullptr;
    auto corpo = ObjetoG<GInputStream>::assumir(
        soup_session_send_finish(sessao.get(), espera.aguardar(contexto.get()), &bruto));
    Erro erro(bruto);
    if (!corpo) return falha(descrever(erro, relogio));
    relogio.conectado();  // an answer came, over a new connection or a kept one

    auto status = soup_message_get_status(mensagem.get());
    const char* destino =
        soup_message_headers_get_one(soup_message_get_response_headers(mensagem.get()), "Location");
    if (eh_redirecionamento(status) && destino != nullptr) {
      if (saltos == MAXIMO_REDIRECIONAMENTOS) return falha("too many redirects");
      uri = Uri(g_uri_parse_relative(uri.get(), destino,
                                     static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr));
      relogio.conectando();
      continue;
    }
    if (falhar_em_erro_http && status >= 400)
      return falha("the server answered HTTP " + std::to_string(status));
    if (auto lido = ler_corpo(corpo.get(), mensagem.get(), receptor, relogio, contexto.get());
        !lido) {
      return std::unexpected(lido.error());
    }
    return status;
  }
}

std::expected<guint, ErroAtualizador> executar(const std::string& url, std::string_view aceitar,
                                               const OpcoesHttps& opcoes, Receptor& receptor,
                                               bool falhar_em_erro_http) {
  auto status = transferir(url, aceitar, opcoes, receptor, falhar_em_erro_http);
  // What the transfer freed (the parsed trust store, the handshake's buffers) sits in the blocking
  // thread's malloc arena; give it back rather than keep it for the program's life.
  malloc_trim(0);
  return status;
}

}  // namespace

std::expected<RespostaTexto, ErroAtualizador> obter_texto(const std::string& url,
                                                          std::string_view aceitar,
                                                          const OpcoesHttps& opcoes,
                                                          std::uint64_t maximo) {
  RespostaTexto resposta;
  Receptor receptor{[&](const char* dados, std::size_t n) {
                      resposta.corpo.append(dados, n);
                      return true;
                    },
                    maximo};
  auto status = executar(url, aceitar, opcoes, receptor, false);
  if (!status) return std::unexpected(status.error());
  resposta.status = static_cast<long>(*status);
  return resposta;
}

std::expected<void, ErroAtualizador> baixar_para_arquivo(const std::string& url,
                                                         std::string_view aceitar, int fd,
                                                         const OpcoesHttps& opcoes,
                                                         std::uint64_t maximo) {
  Receptor receptor{[fd](const char* dados, std::size_t n) {
                      while (n > 0) {
                        auto escritos = ::write(fd, dados, n);
                        if (escritos < 0 && errno == EINTR) continue;
                        if (escritos <= 0) return false;
                        dados += escritos;
                        n -= static_cast<std::size_t>(escritos);
                      }
                      return true;
                    },
                    maximo};
  auto status = executar(url, aceitar, opcoes, receptor, true);
  if (!status) return std::unexpected(status.error());
  if (*status < 200 || *status >= 300) return falha("unexpected HTTP status");
  return {};
}

}  // namespace vantri::plataforma::atualizador
