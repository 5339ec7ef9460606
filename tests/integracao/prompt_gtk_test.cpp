// The GTK fingerprint prompt on a real GTK application under Xvfb with a private session bus: it
// opens over the active window from another thread, shows the texts and the right buttons, and
// its buttons and its close box reach the verification.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <future>
#include <random>
#include <thread>

#include "integracao/harness/servicos.hpp"
#include "plataforma/biometria/fprintd/apresentador_gtk.hpp"

namespace vantri::testes::integracao {
namespace {

using namespace std::chrono_literals;
namespace fp = plataforma::biometria::fprintd;

// A private X server on a free display number.
class TelaVirtual {
 public:
  // Tries up to 20 random display numbers until one Xvfb is kept; if every try fails, tela_ stays
  // empty and the test stops at its check.
  TelaVirtual() {
    std::random_device aleatorio;
    for (int tentativa = 0; tentativa < 20 && !xvfb_; ++tentativa) {
      // aleatorio() % 800 gives 0..799, so n falls in 100..899; for example 357 gives display
      // ":357" with socket /tmp/.X11-unix/X357.
      const int n = 100 + static_cast<int>(aleatorio() % 800);
      const std::string soquete = "/tmp/.X11-unix/X" + std::to_string(n);
      // An existing socket means that display is taken, so the number is skipped without starting
      // anything.
      if (std::filesystem::exists(soquete)) continue;
      auto p = std::make_unique<Processo>(
          std::vector<std::string>{"Xvfb", ":" + std::to_string(n), "-screen", "0", "1024x768x24",
                                   "-nolisten", "tcp"},
          Ambiente{});
      // The server is kept only if its socket appears within 10 seconds; otherwise p is dropped at
      // the end of this iteration and another number is tried.
      if (esperar_arquivo(soquete, 10s)) {
        xvfb_ = std::move(p);
        tela_ = ":" + std::to_string(n);
      }
    }
  }
  const std::string& tela() const { return tela_; }

 private:
  std::unique_ptr<Processo> xvfb_;
  std::string tela_;
};

// Runs `f` on the GTK main thread and waits for its result.
template <typename F>
auto no_principal(F f) -> decltype(f()) {
  using R = decltype(f());
  // Held on the heap so the function and the promise outlive this frame until the main loop runs
  // the callback, which deletes them after setting the value.
  struct Chamada {
    F f;
    std::promise<R> p;
  };
  auto* c = new Chamada{std::move(f), {}};
  auto futuro = c->p.get_future();
  g_main_context_invoke(
      nullptr,
      [](gpointer d) -> gboolean {
        auto* c = static_cast<Chamada*>(d);
        // set_value takes f's result, so every f passed here must return a value; that is why the
        // lambdas that only act return 0.
        c->p.set_value(c->f());
        delete c;
        return G_SOURCE_REMOVE;
      },
      c);
  // Blocks the calling thread until the main loop has run f; the scenario thread goes through here
  // for every GTK access.
  return futuro.get();
}

GtkWindow* janela_principal() {
  return gtk_application_get_active_window(GTK_APPLICATION(g_application_get_default()));
}

// The prompt window: the top-level window other than the main one, or null.
GtkWindow* prompt_aberto() {
  // The prompt is the first visible top-level window that is not the application's active window,
  // so a hidden leftover window is ignored.
  GListModel* janelas = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(janelas); ++i) {
    auto* j = GTK_WINDOW(g_list_model_get_item(janelas, i));
    g_object_unref(j);
    if (j != janela_principal() && gtk_widget_get_visible(GTK_WIDGET(j))) return j;
  }
  return nullptr;
}

GtkWindow* esperar_prompt(bool aberto) {
  // Polls up to 400 times at 25 ms, about 10 seconds, checking on the main thread each time; it
  // returns the window once one is open when aberto is true, and null once none is open when
  // aberto is false.
  for (int i = 0; i < 400; ++i) {
    GtkWindow* j = no_principal([] { return prompt_aberto(); });
    if ((j != nullptr) == aberto) return j;
    std::this_thread::sleep_for(25ms);
  }
  return nullptr;
}

// Depth-first walk: a button is recorded once as "[label]" and its children are not visited, so
// its inner label does not show up again as plain text.
void coletar(GtkWidget* w, std::vector<std::string>& rotulos, std::vector<GtkWidget*>& botoes) {
  if (GTK_IS_BUTTON(w)) {
    botoes.push_back(w);
    rotulos.push_back(std::string("[") + gtk_button_get_label(GTK_BUTTON(w)) + "]");
    return;
  }
  if (GTK_IS_LABEL(w)) rotulos.emplace_back(gtk_label_get_text(GTK_LABEL(w)));
  for (GtkWidget* f = gtk_widget_get_first_child(w); f != nullptr;
       f = gtk_widget_get_next_sibling(f))
    coletar(f, rotulos, botoes);
}

std::vector<std::string> rotulos(GtkWindow* j) {
  return no_principal([j] {
    std::vector<std::string> r;
    std::vector<GtkWidget*> b;
    coletar(GTK_WIDGET(j), r, b);
    return r;
  });
}

void clicar(GtkWindow* j, const std::string& rotulo) {
  no_principal([j, rotulo] {
    std::vector<std::string> r;
    std::vector<GtkWidget*> b;
    coletar(GTK_WIDGET(j), r, b);
    // Every button whose label equals rotulo gets "clicked", emitted on the main thread.
    for (GtkWidget* botao : b)
      if (gtk_button_get_label(GTK_BUTTON(botao)) == rotulo)
        g_signal_emit_by_name(botao, "clicked");
    return 0;
  });
}

// The prompt's callback may run on the main thread while the scenario thread reads, so both sides
// take the mutex; ler hands back a copy.
struct Escolhas {
  std::mutex trava;
  std::vector<fp::EscolhaPrompt> lista;
  std::function<void(fp::EscolhaPrompt)> registrar() {
    // Captures this, so the Escolhas must outlive every prompt that is given this callback.
    return [this](fp::EscolhaPrompt e) {
      std::lock_guard t(trava);
      lista.push_back(e);
    };
  }
  std::vector<fp::EscolhaPrompt> ler() {
    std::lock_guard t(trava);
    return lista;
  }
};

void cenario(fp::Apresentador& apresentador, Escolhas& escolhas) {
  // No fallback title: only the cancel button; the cancel button cancels.
  auto prompt =
      apresentador.mostrar({"abrir o Vault do Vantri", "Usar a frase", ""}, escolhas.registrar());
  GtkWindow* j = esperar_prompt(true);
  ASSERT_NE(j, nullptr);
  // The prompt must be transient for, and modal over, the window presented in activate.
  EXPECT_TRUE(no_principal([j] { return gtk_window_get_transient_for(j) == janela_principal(); }));
  EXPECT_TRUE(no_principal([j] { return gtk_window_get_modal(j) == TRUE; }));
  auto r = rotulos(j);
  EXPECT_NE(std::find(r.begin(), r.end(), "abrir o Vault do Vantri"), r.end());
  // Exactly one entry starts with "[", so only one button is shown.
  EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const auto& s) { return s.starts_with("["); }), 1);
  EXPECT_NE(std::find(r.begin(), r.end(), "[Usar a frase]"), r.end());
  clicar(j, "Usar a frase");
  // The list grows over all three prompts because each one registers into the same Escolhas.
  EXPECT_EQ(escolhas.ler(), std::vector{fp::EscolhaPrompt::kCancelar});
  prompt.reset();
  EXPECT_EQ(esperar_prompt(false), nullptr) << "closing the handle closes the window";

  // A fallback title shows its button; it answers the fallback.
  prompt = apresentador.mostrar({"r", "Cancelar", "Senha"}, escolhas.registrar());
  j = esperar_prompt(true);
  ASSERT_NE(j, nullptr);
  r = rotulos(j);
  EXPECT_NE(std::find(r.begin(), r.end(), "[Senha]"), r.end());
  clicar(j, "Senha");
  prompt.reset();
  // Waits for this window to close before the next prompt, so the next esperar_prompt(true) cannot
  // find this one.
  esperar_prompt(false);

  // The window's close box cancels.
  prompt = apresentador.mostrar({"r", "Cancelar", ""}, escolhas.registrar());
  j = esperar_prompt(true);
  ASSERT_NE(j, nullptr);
  // Closing through GTK takes the close-box path instead of a button.
  no_principal([j] {
    gtk_window_close(j);
    return 0;
  });
  // The window closes before the handle is reset, so it is the close box that ends this prompt.
  EXPECT_EQ(esperar_prompt(false), nullptr);
  prompt.reset();
  // kCancelar from the cancel button, kAlternativa from "Senha", then kCancelar from the close
  // box, in that order.
  EXPECT_EQ(escolhas.ler(),
            (std::vector{fp::EscolhaPrompt::kCancelar, fp::EscolhaPrompt::kAlternativa,
                         fp::EscolhaPrompt::kCancelar}));
}

TEST(PromptGtk, AbreSobreAJanelaEResponde) {
  TelaVirtual tela;
  ASSERT_FALSE(tela.tela().empty()) << "Xvfb did not start";
  DiretorioTemporario dir;
  Barramento sessao(dir.caminho(), "session");
  // Set before g_application_run starts GTK and registers the application, so both use Xvfb and
  // the private bus.
  setenv("DISPLAY", tela.tela().c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", sessao.endereco().c_str(), 1);
  setenv("GTK_A11Y", "none", 1);

  auto apresentador = fp::criar_apresentador_gtk();
  Escolhas escolhas;
  std::thread roteiro;
  GtkApplication* app = gtk_application_new("ai.vantri.teste.prompt", G_APPLICATION_NON_UNIQUE);
  // Handed to the activate handler by pointer; it lives on this frame, which outlasts
  // g_application_run.
  struct Dados {
    fp::Apresentador* apresentador;
    Escolhas* escolhas;
    std::thread* roteiro;
  } dados{apresentador.get(), &escolhas, &roteiro};
  g_signal_connect(app, "activate", G_CALLBACK(+[](GtkApplication* a, gpointer p) {
                     auto* d = static_cast<Dados*>(p);
                     // The main window is presented before the scenario thread starts, so
                     // janela_principal already finds it when the prompt opens.
                     GtkWidget* janela = gtk_application_window_new(a);
                     gtk_window_present(GTK_WINDOW(janela));
                     *d->roteiro = std::thread([d, a] {
                       cenario(*d->apresentador, *d->escolhas);
                       no_principal([a] {
                         g_application_quit(G_APPLICATION(a));
                         return 0;
                       });
                     });
                   }),
                   &dados);
  char nome[] = "prompt_gtk_test";
  char* argv[] = {nome, nullptr};
  // Returns after g_application_quit; the thread is then joined before the application is
  // released.
  g_application_run(G_APPLICATION(app), 1, argv);
  roteiro.join();
  g_object_unref(app);
}

}  // namespace
}  // namespace vantri::testes::integracao
