// A stand-in file manager for tests: owns org.freedesktop.FileManager1 on the session bus and
// appends every ShowItems call to a file, one "uri<TAB>startup-id" line per item.
// Usage: vantri_gerenciador_arquivos_teste REGISTRO [mudo]
//   mudo: take calls but never answer them. Prints "pronto" once the name is owned.
#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Both methods take a list of URIs and a startup id, so one handler serves both with the same
// "(ass)" unpacking.
constexpr const char* INTERFACE_XML = R"xml(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)xml";

struct Estado {
  std::string registro;
  bool mudo = false;
};

void ao_chamar(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* metodo,
               GVariant* parametros, GDBusMethodInvocation* invocacao, gpointer dados) {
  auto* estado = static_cast<Estado*>(dados);
  GVariantIter* itens = nullptr;
  const gchar* startup = nullptr;
  // itens is a new iterator that must be freed afterwards; startup points into parametros.
  g_variant_get(parametros, "(ass)", &itens, &startup);
  {
    // Each call opens the log in append mode, and the stream closes at the end of this block, so
    // the lines are written out before any reply reaches the caller.
    std::ofstream saida(estado->registro, std::ios::app);
    const gchar* uri = nullptr;
    while (g_variant_iter_next(itens, "&s", &uri))
      saida << metodo << '\t' << uri << '\t' << startup << '\n';
  }
  g_variant_iter_free(itens);
  if (estado->mudo) {
    g_object_ref(invocacao);  // kept unanswered: the caller must time out
    return;
  }
  g_dbus_method_invocation_return_value(invocacao, nullptr);
}

void ao_obter_nome(GDBusConnection*, const gchar*, gpointer) {
  // Flushed at once because a piped stdout is block-buffered, and the test waits for this line.
  std::puts("pronto");
  std::fflush(stdout);
}

void ao_perder_nome(GDBusConnection*, const gchar*, gpointer laco) {
  g_main_loop_quit(static_cast<GMainLoop*>(laco));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // mudo is set only when the second argument is exactly "mudo"; any other extra argument is
  // ignored.
  Estado estado{argv[1], argc > 2 && std::strcmp(argv[2], "mudo") == 0};
  GError* erro = nullptr;
  GDBusConnection* sessao = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &erro);
  if (!sessao) {
    std::fprintf(stderr, "sem barramento: %s\n", erro->message);
    return 1;
  }
  GDBusNodeInfo* no = g_dbus_node_info_new_for_xml(INTERFACE_XML, nullptr);
  // Static so it outlives the registration; only method calls are handled, properties are not.
  static const GDBusInterfaceVTable tabela = {ao_chamar, nullptr, nullptr, {}};
  if (!g_dbus_connection_register_object(sessao, "/org/freedesktop/FileManager1", no->interfaces[0],
                                         &tabela, &estado, nullptr, &erro)) {
    std::fprintf(stderr, "registro falhou: %s\n", erro->message);
    return 1;
  }
  GMainLoop* laco = g_main_loop_new(nullptr, FALSE);
  // With DO_NOT_QUEUE a name that is already owned calls ao_perder_nome at once, the loop quits
  // and the process exits 0 without printing "pronto".
  g_bus_own_name_on_connection(sessao, "org.freedesktop.FileManager1",
                               G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, ao_obter_nome, ao_perder_nome,
                               laco, nullptr);
  g_main_loop_run(laco);
  return 0;
}
