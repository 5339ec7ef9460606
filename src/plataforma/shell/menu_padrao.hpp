// The standard menu bar: application, edit, view and window menus with the usual actions. The
// program adds no item of its own.
#pragma once

#include <string_view>

typedef struct _GtkApplication GtkApplication;

namespace vantri::plataforma::shell {

// Main thread, at start-up, before the first window.
void instalar_menu_padrao(GtkApplication* aplicacao, std::string_view nome_produto);

}  // namespace vantri::plataforma::shell
