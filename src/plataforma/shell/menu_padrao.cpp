// Menu model and actions. Editing actions go to the webview of the active window, which WebKit's
// own editing commands serve.
#include "plataforma/shell/menu_padrao.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

namespace vantri::plataforma::shell {

namespace {

// Returns null when the application has no active window, and every caller below then does
// nothing.
GtkWindow* janela_ativa(gpointer aplicacao) {
  return gtk_application_get_active_window(GTK_APPLICATION(aplicacao));
}

// Walks the children of the window's child box, the layout criar_janela_webkit builds with an
// optional menu bar first and then the view, and returns the first WebKitWebView found; a window
// built another way yields null.
WebKitWebView* webview_ativa(gpointer aplicacao) {
  GtkWindow* janela = janela_ativa(aplicacao);
  if (janela == nullptr) return nullptr;
  // The window holds a box: the menu bar, then the view.
  for (GtkWidget* filho = gtk_widget_get_first_child(gtk_window_get_child(janela));
       filho != nullptr; filho = gtk_widget_get_next_sibling(filho)) {
    if (WEBKIT_IS_WEB_VIEW(filho)) return WEBKIT_WEB_VIEW(filho);
  }
  return nullptr;
}

// With no active window or no view in it, the editing command is dropped silently.
void editar(gpointer aplicacao, const char* comando) {
  if (WebKitWebView* webview = webview_ativa(aplicacao)) {
    webkit_web_view_execute_editing_command(webview, comando);
  }
}

// Builds an action entry with no parameter type and no state; `a` is the user data given to
// g_action_map_add_action_entries, which is the application.
#define ACAO_EDICAO(nome, comando)                                                             \
  {                                                                                            \
    nome, [](GSimpleAction*, GVariant*, gpointer a) { editar(a, comando); }, nullptr, nullptr, \
        nullptr, {}                                                                            \
  }

// Each name here is registered under the "app." prefix the menu items and shortcuts use. "hide"
// and "minimize" do the same thing, minimizing the active window.
const GActionEntry ACOES[] = {
    {"quit",
     [](GSimpleAction*, GVariant*, gpointer a) { g_application_quit(G_APPLICATION(a)); },
     nullptr,
     nullptr,
     nullptr,
     {}},
    {"hide",
     [](GSimpleAction*, GVariant*, gpointer a) {
       if (GtkWindow* j = janela_ativa(a)) gtk_window_minimize(j);
     },
     nullptr,
     nullptr,
     nullptr,
     {}},
    ACAO_EDICAO("undo", WEBKIT_EDITING_COMMAND_UNDO),
    ACAO_EDICAO("redo", WEBKIT_EDITING_COMMAND_REDO),
    ACAO_EDICAO("cut", WEBKIT_EDITING_COMMAND_CUT),
    ACAO_EDICAO("copy", WEBKIT_EDITING_COMMAND_COPY),
    ACAO_EDICAO("paste", WEBKIT_EDITING_COMMAND_PASTE),
    ACAO_EDICAO("select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL),
    {"fullscreen",
     [](GSimpleAction*, GVariant*, gpointer a) {
       if (GtkWindow* j = janela_ativa(a)) {
         // Toggles: a window already in full screen leaves it, any other enters it.
         gtk_window_is_fullscreen(j) ? gtk_window_unfullscreen(j) : gtk_window_fullscreen(j);
       }
     },
     nullptr,
     nullptr,
     nullptr,
     {}},
    {"minimize",
     [](GSimpleAction*, GVariant*, gpointer a) {
       if (GtkWindow* j = janela_ativa(a)) gtk_window_minimize(j);
     },
     nullptr,
     nullptr,
     nullptr,
     {}},
    {"zoom",
     [](GSimpleAction*, GVariant*, gpointer a) {
       if (GtkWindow* j = janela_ativa(a)) {
         gtk_window_is_maximized(j) ? gtk_window_unmaximize(j) : gtk_window_maximize(j);
       }
     },
     nullptr,
     nullptr,
     nullptr,
     {}},
    {"close",
     [](GSimpleAction*, GVariant*, gpointer a) {
       if (GtkWindow* j = janela_ativa(a)) gtk_window_close(j);
     },
     nullptr,
     nullptr,
     nullptr,
     {}},
};

#undef ACAO_EDICAO

// The returned menu carries a reference the caller owns; anexar releases it.
GMenu* secao(std::initializer_list<std::pair<std::string, const char*>> itens) {
  GMenu* menu = g_menu_new();
  for (const auto& [rotulo, acao] : itens) g_menu_append(menu, rotulo.c_str(), acao);
  return menu;
}

// Consumes every section passed in: each one is appended to a new submenu, which takes its own
// reference, so the local one is dropped. The same holds for the submenu once it is appended to
// the bar.
void anexar(GMenu* barra, const char* titulo, std::initializer_list<GMenu*> secoes) {
  GMenu* menu = g_menu_new();
  for (GMenu* s : secoes) {
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(s));
    g_object_unref(s);
  }
  g_menu_append_submenu(barra, titulo, G_MENU_MODEL(menu));
  g_object_unref(menu);
}

}  // namespace

// Actions get the application as their user data, which the callbacks cast back with
// GTK_APPLICATION and G_APPLICATION.
void instalar_menu_padrao(GtkApplication* aplicacao, std::string_view nome_produto) {
  g_action_map_add_action_entries(G_ACTION_MAP(aplicacao), ACOES, G_N_ELEMENTS(ACOES), aplicacao);
  const std::string nome(nome_produto);

  GMenu* barra = g_menu_new();
  anexar(barra, nome.c_str(),
         {secao({{"Hide " + nome, "app.hide"}}), secao({{"Quit " + nome, "app.quit"}})});
  anexar(barra, "Edit",
         {secao({{"Undo", "app.undo"}, {"Redo", "app.redo"}}),
          secao({{"Cut", "app.cut"},
                 {"Copy", "app.copy"},
                 {"Paste", "app.paste"},
                 {"Select All", "app.select-all"}})});
  anexar(barra, "View", {secao({{"Toggle Full Screen", "app.fullscreen"}})});
  anexar(barra, "Window",
         {secao({{"Minimize", "app.minimize"}, {"Zoom", "app.zoom"}}),
          secao({{"Close Window", "app.close"}})});
  // criar_janela_webkit reads this model once, when it builds a window, so a window made before
  // this call never gets the bar.
  gtk_application_set_menubar(aplicacao, G_MENU_MODEL(barra));
  g_object_unref(barra);

  // Only the desktop's and the browsers' own keys. Hide and Minimize keep no shortcut: Ctrl+H and
  // Ctrl+M belong to the page (the window manager has its own keys for both).
  const struct {
    const char* acao;
    // GTK reads the accelerator list up to a null entry, so the second slot must stay null.
    const char* teclas[2];
  } atalhos[] = {{"app.quit", {"<Control>q", nullptr}},
                 {"app.close", {"<Control>w", nullptr}},
                 {"app.fullscreen", {"F11", nullptr}}};
  for (const auto& atalho : atalhos) {
    gtk_application_set_accels_for_action(aplicacao, atalho.acao, atalho.teclas);
  }
}

}  // namespace vantri::plataforma::shell
