// The camera and microphone question on GTK 4, shaped like the vault's fingerprint prompt: modal,
// transient for the page's window, titled with the site's host.
#include "plataforma/shell/prompt_midia.hpp"

#include <gtk/gtk.h>

#include <utility>

namespace vantri::plataforma::shell {

struct PromptMidia::Estado {
  GtkWindow* janela = nullptr;
  std::function<void(bool)> ao_responder;

  void responder(bool permitido) {
    if (auto f = std::exchange(ao_responder, nullptr)) f(permitido);
  }
};

namespace {

using Ref = std::shared_ptr<PromptMidia::Estado>;

void conectar(gpointer instancia, const char* sinal, GCallback f, const Ref& estado) {
  g_signal_connect_data(
      instancia, sinal, f, new Ref(estado),
      [](gpointer p, GClosure*) { delete static_cast<Ref*>(p); }, G_CONNECT_DEFAULT);
}

void ao_permitir(GtkButton*, gpointer p) {
  Ref estado = *static_cast<Ref*>(p);  // the answer may close the window and drop the closure
  estado->responder(true);
}

void ao_negar(GtkButton*, gpointer p) {
  Ref estado = *static_cast<Ref*>(p);
  estado->responder(false);
}

// Closing denies. The window stays until its owner closes it, so it is destroyed in one place.
gboolean ao_fechar(GtkWindow*, gpointer p) {
  Ref estado = *static_cast<Ref*>(p);
  estado->responder(false);
  return TRUE;
}

GtkWidget* botao(const char* rotulo, GCallback f, const Ref& estado) {
  GtkWidget* b = gtk_button_new_with_label(rotulo);
  conectar(b, "clicked", f, estado);
  return b;
}

}  // namespace

std::string texto_pergunta_midia(const std::string& host, DispositivosMidia dispositivos) {
  const char* objeto = dispositivos.camera && dispositivos.microfone
                           ? "a sua câmera e o seu microfone"
                       : dispositivos.camera ? "a sua câmera"
                                             : "o seu microfone";
  return host + " quer usar " + objeto + ".";
}

std::unique_ptr<PromptMidia> PromptMidia::mostrar(GtkWindow* pai, const std::string& host,
                                                  DispositivosMidia dispositivos,
                                                  std::function<void(bool)> ao_responder) {
  auto estado = std::make_shared<Estado>();
  estado->ao_responder = std::move(ao_responder);

  GtkWidget* janela = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(janela), host.c_str());
  gtk_window_set_modal(GTK_WINDOW(janela), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(janela), FALSE);
  if (pai != nullptr) gtk_window_set_transient_for(GTK_WINDOW(janela), pai);

  GtkWidget* caixa = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(caixa, 18);
  gtk_widget_set_margin_bottom(caixa, 18);
  gtk_widget_set_margin_start(caixa, 18);
  gtk_widget_set_margin_end(caixa, 18);
  GtkWidget* pergunta = gtk_label_new(texto_pergunta_midia(host, dispositivos).c_str());
  gtk_label_set_wrap(GTK_LABEL(pergunta), TRUE);
  gtk_box_append(GTK_BOX(caixa), pergunta);

  // Deny on the left, allow at the bottom right, where the default action sits.
  GtkWidget* botoes = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_halign(botoes, GTK_ALIGN_END);
  gtk_box_append(GTK_BOX(botoes), botao("Negar", G_CALLBACK(ao_negar), estado));
  gtk_box_append(GTK_BOX(botoes), botao("Permitir", G_CALLBACK(ao_permitir), estado));
  gtk_box_append(GTK_BOX(caixa), botoes);
  gtk_window_set_child(GTK_WINDOW(janela), caixa);

  conectar(janela, "close-request", G_CALLBACK(ao_fechar), estado);
  estado->janela = GTK_WINDOW(janela);
  gtk_window_present(GTK_WINDOW(janela));
  return std::unique_ptr<PromptMidia>(new PromptMidia(std::move(estado)));
}

PromptMidia::~PromptMidia() {
  estado_->ao_responder = nullptr;
  if (GtkWindow* janela = std::exchange(estado_->janela, nullptr)) gtk_window_destroy(janela);
}

}  // namespace vantri::plataforma::shell
