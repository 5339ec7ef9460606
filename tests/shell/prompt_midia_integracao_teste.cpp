// The camera and microphone question on a real GTK display: its text, its place over the page's
// window, and each way of answering it (allow, deny, closing) heard exactly once.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/shell/prompt_midia.hpp"
#include "shell/ambiente_grafico.hpp"

namespace vantri::testes {
namespace {

namespace shell = plataforma::shell;

TEST(TextoPerguntaMidia, NomeiaOHostEOsDispositivos) {
  EXPECT_EQ(shell::texto_pergunta_midia("vantri.ai", {true, false}),
            "vantri.ai quer usar a sua câmera.");
  EXPECT_EQ(shell::texto_pergunta_midia("id.verifica.br", {false, true}),
            "id.verifica.br quer usar o seu microfone.");
  EXPECT_EQ(shell::texto_pergunta_midia("vantri.ai", {true, true}),
            "vantri.ai quer usar a sua câmera e o seu microfone.");
}

// One display for the whole binary: GTK connects to it once.
class AmbienteGtk : public testing::Environment {
 public:
  void SetUp() override {
    ambiente_ = std::make_unique<AmbienteGrafico>();
    ASSERT_TRUE(gtk_init_check());
  }
  void TearDown() override { ambiente_.reset(); }

 private:
  std::unique_ptr<AmbienteGrafico> ambiente_;
};
[[maybe_unused]] testing::Environment* const AMBIENTE =
    testing::AddGlobalTestEnvironment(new AmbienteGtk);

GtkWindow* janela_titulada(const std::string& titulo) {
  GListModel* lista = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(lista); ++i) {
    auto* janela = GTK_WINDOW(g_list_model_get_item(lista, i));
    g_object_unref(janela);
    const char* t = gtk_window_get_title(janela);
    if (t != nullptr && titulo == t) return janela;
  }
  return nullptr;
}

// Depth first: every widget under `raiz`, the root included.
void percorrer(GtkWidget* raiz, const std::function<void(GtkWidget*)>& f) {
  f(raiz);
  for (GtkWidget* w = gtk_widget_get_first_child(raiz); w != nullptr;
       w = gtk_widget_get_next_sibling(w)) {
    percorrer(w, f);
  }
}

GtkWidget* botao(GtkWindow* janela, const std::string& rotulo) {
  GtkWidget* achado = nullptr;
  percorrer(GTK_WIDGET(janela), [&](GtkWidget* w) {
    if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) != nullptr &&
        rotulo == gtk_button_get_label(GTK_BUTTON(w))) {
      achado = w;
    }
  });
  return achado;
}

std::vector<std::string> textos(GtkWindow* janela) {
  std::vector<std::string> vistos;
  percorrer(GTK_WIDGET(janela), [&](GtkWidget* w) {
    if (GTK_IS_LABEL(w) && !GTK_IS_BUTTON(gtk_widget_get_parent(w))) {
      vistos.emplace_back(gtk_label_get_text(GTK_LABEL(w)));
    }
  });
  return vistos;
}

struct CasoResposta {
  std::string nome;
  std::function<void(GtkWindow*)> responder;
  bool permitido;
};

void PrintTo(const CasoResposta& caso, std::ostream* saida) { *saida << caso.nome; }

class RespostaPrompt : public testing::TestWithParam<CasoResposta> {};

// The owner closes the question when it hears the answer, as the permission adapter does.
TEST_P(RespostaPrompt, UmaRespostaEAJanelaFecha) {
  GtkWidget* pai = gtk_window_new();
  gtk_window_present(GTK_WINDOW(pai));
  std::vector<bool> respostas;
  std::unique_ptr<shell::PromptMidia> prompt;
  prompt = shell::PromptMidia::mostrar(GTK_WINDOW(pai), "app.vantri.ai", {true, true},
                                       [&](bool permitido) {
                                         respostas.push_back(permitido);
                                         prompt.reset();
                                       });
  GtkWindow* janela = janela_titulada("app.vantri.ai");
  ASSERT_NE(janela, nullptr);
  EXPECT_TRUE(gtk_window_get_modal(janela));
  EXPECT_EQ(gtk_window_get_transient_for(janela), GTK_WINDOW(pai));
  EXPECT_EQ(textos(janela),
            std::vector<std::string>{"app.vantri.ai quer usar a sua câmera e o seu microfone."});

  GetParam().responder(janela);

  EXPECT_EQ(respostas, std::vector<bool>{GetParam().permitido});
  EXPECT_EQ(prompt, nullptr);
  EXPECT_EQ(janela_titulada("app.vantri.ai"), nullptr);
  gtk_window_destroy(GTK_WINDOW(pai));
}

INSTANTIATE_TEST_SUITE_P(
    Respostas, RespostaPrompt,
    testing::Values(
        CasoResposta{"permitir",
                     [](GtkWindow* j) { g_signal_emit_by_name(botao(j, "Permitir"), "clicked"); },
                     true},
        CasoResposta{"negar",
                     [](GtkWindow* j) { g_signal_emit_by_name(botao(j, "Negar"), "clicked"); },
                     false},
        CasoResposta{"fechar", [](GtkWindow* j) { gtk_window_close(j); }, false}),
    [](const auto& info) { return info.param.nome; });

// A question dropped by its owner (its page went away) closes without an answer; a click that
// arrives after an answer is not heard again.
TEST(PromptMidia, DescartadaFechaSemResposta) {
  int respostas = 0;
  auto prompt =
      shell::PromptMidia::mostrar(nullptr, "vantri.ai", {true, false}, [&](bool) { ++respostas; });
  GtkWindow* janela = janela_titulada("vantri.ai");
  ASSERT_NE(janela, nullptr);
  GtkWidget* permitir = botao(janela, "Permitir");
  g_object_ref(permitir);
  g_signal_emit_by_name(permitir, "clicked");
  g_signal_emit_by_name(permitir, "clicked");
  EXPECT_EQ(respostas, 1);
  prompt.reset();
  EXPECT_EQ(janela_titulada("vantri.ai"), nullptr);
  g_object_unref(permitir);

  prompt =
      shell::PromptMidia::mostrar(nullptr, "vantri.ai", {true, false}, [&](bool) { ++respostas; });
  ASSERT_NE(janela_titulada("vantri.ai"), nullptr);
  prompt.reset();
  EXPECT_EQ(janela_titulada("vantri.ai"), nullptr);
  EXPECT_EQ(respostas, 1);
}

}  // namespace
}  // namespace vantri::testes
