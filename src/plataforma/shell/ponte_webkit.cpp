// WebKit side of the page bridge. The handler lives in an isolated script world, so the frame URL
// it receives comes from the shell's own script there, never from page script. Answers are always
// resolved with an envelope (WebKit can only reject with a message string) on the main thread.
#include "plataforma/shell/ponte_webkit.hpp"

#include <string.h>
#include <webkit/webkit.h>

#include <atomic>
#include <memory>
#include <string>

#include "plataforma/shell/mensagem_ponte.hpp"
#include "plataforma/shell/objeto_g.hpp"
#include "plataforma/shell/scripts_ponte.hpp"

namespace vantri::plataforma::shell {

namespace {

// A pending reply. Its WebKit objects are touched and released on the main thread only.
struct RespostaPendente {
  RespostaPendente(WebKitScriptMessageReply* r, ObjetoG<JSCContext> c)
      : resposta(webkit_script_message_reply_ref(r)), contexto(std::move(c)) {}
  RespostaPendente(const RespostaPendente&) = delete;
  RespostaPendente& operator=(const RespostaPendente&) = delete;

  WebKitScriptMessageReply* resposta;
  ObjetoG<JSCContext> contexto;
  std::string envelope;

  ~RespostaPendente() {
    // An answer may carry a secret (the vault's): leave no copy of it in freed memory.
    explicit_bzero(envelope.data(), envelope.size());
    webkit_script_message_reply_unref(resposta);
  }

  void entregar() {
    JSCValue* valor = jsc_value_new_string(contexto.get(), envelope.c_str());
    webkit_script_message_reply_return_value(resposta, valor);
    g_object_unref(valor);
  }
};

// Answers from any thread by handing the envelope to the main loop.
class DestinoWebKit final : public DestinoResposta {
 public:
  explicit DestinoWebKit(std::unique_ptr<RespostaPendente> pendente)
      : pendente_(std::move(pendente)) {}
  ~DestinoWebKit() override {
    // Unanswered (a Respondedor never lets this happen): release on the main thread all the same.
    if (pendente_) enviar(envelope_rejeitado(Json("a chamada terminou sem resposta")));
  }
  void resolver(std::string json_texto) override {
    std::string envelope = envelope_resolvido(json_texto);
    explicit_bzero(json_texto.data(), json_texto.size());
    enviar(std::move(envelope));
  }
  void rejeitar(Json valor) override { enviar(envelope_rejeitado(valor)); }

 private:
  void enviar(std::string envelope) {
    if (respondido_.exchange(true)) return;
    auto pendente = std::move(pendente_);
    if (!pendente) return;
    pendente->envelope = std::move(envelope);
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer dados) -> gboolean {
          static_cast<RespostaPendente*>(dados)->entregar();
          return G_SOURCE_REMOVE;
        },
        pendente.release(), [](gpointer dados) { delete static_cast<RespostaPendente*>(dados); });
  }

  std::unique_ptr<RespostaPendente> pendente_;
  std::atomic<bool> respondido_{false};
};

std::string texto_de(JSCValue* valor) {
  TextoG texto(jsc_value_to_string(valor));
  return texto.get();
}

gboolean ao_receber(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* resposta,
                    gpointer dados) {
  auto& receptor = *static_cast<ReceptorChamadas*>(dados);
  auto pendente = std::make_unique<RespostaPendente>(
      resposta, ObjetoG<JSCContext>::referenciar(jsc_value_get_context(valor)));
  Respondedor respondedor(std::make_shared<DestinoWebKit>(std::move(pendente)));

  const std::string texto = jsc_value_is_string(valor) ? texto_de(valor) : std::string();
  auto mensagem = separar_mensagem(texto);
  if (!mensagem) {
    std::move(respondedor).rejeitar(Json(mensagem.error()));
    return TRUE;
  }
  auto origem = origem_do_quadro(mensagem->href);
  if (!origem) {
    std::move(respondedor).rejeitar(Json(origem.error()));
    return TRUE;
  }
  auto chamada = ler_chamada(mensagem->chamada);
  if (!chamada) {
    std::move(respondedor).rejeitar(Json(chamada.error()));
    return TRUE;
  }
  receptor(ChamadaRecebida{std::move(chamada->comando), std::move(chamada->carga),
                           std::move(*origem), std::move(respondedor)});
  return TRUE;
}

void adicionar_script(WebKitUserContentManager* gerenciador, std::string_view codigo,
                      const char* mundo) {
  WebKitUserScript* script =
      mundo == nullptr ? webkit_user_script_new(
                             std::string(codigo).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
                       : webkit_user_script_new_for_world(
                             std::string(codigo).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, mundo, nullptr, nullptr);
  webkit_user_content_manager_add_script(gerenciador, script);
  webkit_user_script_unref(script);
}

}  // namespace

void instalar_ponte(WebKitUserContentManager* gerenciador, ReceptorChamadas receptor,
                    const std::vector<std::string>& scripts_pagina) {
  const std::string mundo(MUNDO_PONTE);
  const std::string nome(MANIPULADOR_PONTE);
  webkit_user_content_manager_register_script_message_handler_with_reply(gerenciador, nome.c_str(),
                                                                         mundo.c_str());
  const std::string sinal = "script-message-with-reply-received::" + nome;
  g_signal_connect_data(
      gerenciador, sinal.c_str(), G_CALLBACK(ao_receber), new ReceptorChamadas(std::move(receptor)),
      [](gpointer dados, GClosure*) { delete static_cast<ReceptorChamadas*>(dados); },
      G_CONNECT_DEFAULT);

  adicionar_script(gerenciador, SCRIPT_MUNDO_PONTE, mundo.c_str());
  adicionar_script(gerenciador, SCRIPT_PAGINA_PONTE, nullptr);
  for (const auto& script : scripts_pagina) {
    if (!script.empty()) adicionar_script(gerenciador, script, nullptr);
  }
}

}  // namespace vantri::plataforma::shell
