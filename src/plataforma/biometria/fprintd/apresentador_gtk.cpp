// The only file of the biometric adapter with GTK: a small modal window showing the reason, a
// cancel button with the cancel title, and a fallback button only when its title is not empty.
#include "plataforma/biometria/fprintd/apresentador_gtk.hpp"

#include <gtk/gtk.h>

#include <mutex>

namespace vantri::plataforma::biometria::fprintd {
namespace {

// Shared by the open prompt (any thread) and the window's callbacks (main thread).
struct Dialogo {
  // trava guards only ao_escolher; janela and fechar are touched only by functions queued through
  // invocar_no_principal, so they need no lock.
  std::mutex trava;
  TextosPrompt textos;
  std::function<void(EscolhaPrompt)> ao_escolher;
  GtkWindow* janela = nullptr;  // main thread only
  // Set by destruir; criar checks it and builds no window once the prompt has been closed.
  bool fechar = false;

  // Moves the callback out and clears it under trava, so the buttons and the close request
  // together still deliver one choice at most; the callback runs after trava is released, so it
  // may take locks of its own. A call that already took the callback can still run it while
  // PromptGtk is being destroyed.
  void escolher(EscolhaPrompt escolha) {
    std::function<void(EscolhaPrompt)> f;
    {
      std::lock_guard t(trava);
      f = std::move(ao_escolher);
      ao_escolher = nullptr;
    }
    if (f) f(escolha);
  }
};

using Ref = std::shared_ptr<Dialogo>;

// Destroy-notify for the heap copy of Ref used as user data; deleting it drops that copy's strong
// reference to the Dialogo.
void liberar_ref(gpointer p) { delete static_cast<Ref*>(p); }

// Each queued call gets its own heap Ref, so the Dialogo lives until the call has run even if
// PromptGtk is gone by then. With a null context GLib targets the default main context: it runs f
// at once when this thread owns that context, and otherwise queues f for the owner.
void invocar_no_principal(GSourceFunc f, const Ref& d) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, f, new Ref(d), liberar_ref);
}

// `p` is the Ref owned by the signal connection made in conectar.
void ao_cancelar(GtkButton*, gpointer p) {
  (*static_cast<Ref*>(p))->escolher(EscolhaPrompt::kCancelar);
}

void ao_alternativa(GtkButton*, gpointer p) {
  (*static_cast<Ref*>(p))->escolher(EscolhaPrompt::kAlternativa);
}

// janela is cleared before choosing, so a later destruir does not destroy this window a second
// time; returning FALSE lets the close go ahead.
gboolean ao_fechar_janela(GtkWindow*, gpointer p) {
  Dialogo& d = **static_cast<Ref*>(p);
  d.janela = nullptr;  // GTK destroys it after this handler
  d.escolher(EscolhaPrompt::kCancelar);
  return FALSE;
}

// Each connection owns its own Ref, deleted by the closure's destroy notify, so a handler never
// sees a freed Dialogo.
void conectar(gpointer instancia, const char* sinal, GCallback f, const Ref& d) {
  g_signal_connect_data(
      instancia, sinal, f, new Ref(d), [](gpointer p, GClosure*) { delete static_cast<Ref*>(p); },
      static_cast<GConnectFlags>(0));
}

// When destruir already ran or GTK is not initialized, no window is built, and this prompt then
// never reports a choice. The parent is the default application's active window, and only when
// that application is a GtkApplication.
gboolean criar(gpointer p) {
  const Ref& d = *static_cast<Ref*>(p);
  if (d->fechar || !gtk_is_initialized()) return G_SOURCE_REMOVE;
  GtkWindow* pai = nullptr;
  GApplication* app = g_application_get_default();
  if (app != nullptr && GTK_IS_APPLICATION(app))
    pai = gtk_application_get_active_window(GTK_APPLICATION(app));

  GtkWidget* janela = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(janela), "Vantri");
  gtk_window_set_modal(GTK_WINDOW(janela), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(janela), FALSE);
  if (pai != nullptr) gtk_window_set_transient_for(GTK_WINDOW(janela), pai);

  GtkWidget* caixa = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(caixa, 18);
  gtk_widget_set_margin_bottom(caixa, 18);
  gtk_widget_set_margin_start(caixa, 18);
  gtk_widget_set_margin_end(caixa, 18);
  GtkWidget* razao = gtk_label_new(d->textos.razao.c_str());
  gtk_label_set_wrap(GTK_LABEL(razao), TRUE);
  gtk_box_append(GTK_BOX(caixa), razao);
  gtk_box_append(GTK_BOX(caixa), gtk_label_new("Encoste o dedo no leitor de digitais."));

  GtkWidget* botoes = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_halign(botoes, GTK_ALIGN_END);
  // The fallback button is appended before cancel, so in the end-aligned row the cancel button
  // comes last.
  if (!d->textos.titulo_alternativo.empty()) {
    GtkWidget* alternativa = gtk_button_new_with_label(d->textos.titulo_alternativo.c_str());
    conectar(alternativa, "clicked", G_CALLBACK(ao_alternativa), d);
    gtk_box_append(GTK_BOX(botoes), alternativa);
  }
  GtkWidget* cancelar = gtk_button_new_with_label(d->textos.titulo_cancelar.c_str());
  conectar(cancelar, "clicked", G_CALLBACK(ao_cancelar), d);
  gtk_box_append(GTK_BOX(botoes), cancelar);
  gtk_box_append(GTK_BOX(caixa), botoes);
  gtk_window_set_child(GTK_WINDOW(janela), caixa);

  conectar(janela, "close-request", G_CALLBACK(ao_fechar_janela), d);
  // janela is stored before the window is presented, so a destruir queued after this call finds
  // the window and destroys it.
  d->janela = GTK_WINDOW(janela);
  gtk_window_present(GTK_WINDOW(janela));
  return G_SOURCE_REMOVE;
}

// Destroys the window only when one exists and the person has not already closed it.
gboolean destruir(gpointer p) {
  const Ref& d = *static_cast<Ref*>(p);
  d->fechar = true;
  if (d->janela != nullptr) {
    GtkWindow* janela = d->janela;
    d->janela = nullptr;
    gtk_window_destroy(janela);
  }
  return G_SOURCE_REMOVE;
}

class PromptGtk final : public PromptAberto {
 public:
  explicit PromptGtk(Ref d) : d_(std::move(d)) { invocar_no_principal(criar, d_); }
  // Clearing the callback first means no choice made after this point reaches the caller. The
  // Dialogo stays alive through the queued Ref until destruir has run.
  ~PromptGtk() override {
    {
      std::lock_guard t(d_->trava);
      d_->ao_escolher = nullptr;
    }
    invocar_no_principal(destruir, d_);
  }

 private:
  Ref d_;
};

class ApresentadorGtk final : public Apresentador {
 public:
  std::unique_ptr<PromptAberto> mostrar(TextosPrompt textos,
                                        std::function<void(EscolhaPrompt)> ao_escolher) override {
    auto d = std::make_shared<Dialogo>();
    d->textos = std::move(textos);
    d->ao_escolher = std::move(ao_escolher);
    return std::make_unique<PromptGtk>(std::move(d));
  }
};

}  // namespace

std::shared_ptr<Apresentador> criar_apresentador_gtk() {
  return std::make_shared<ApresentadorGtk>();
}

}  // namespace vantri::plataforma::biometria::fprintd
