"""A stand-in for the desktop portal's Camera interface on the test's private session bus: it
grants every AccessCamera at once (a Request object's Response 0) and hands out a unix socket
connected to the test's PipeWire. Run as a program; prints "pronto" when it owns the name.

Usage: portal_camera.py PIPEWIRE_SOCKET
"""

import socket
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NOME = "org.freedesktop.portal.Desktop"
CAMINHO = "/org/freedesktop/portal/desktop"
INTERFACE = """<node>
  <interface name="org.freedesktop.portal.Camera">
    <method name="AccessCamera">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="OpenPipeWireRemote">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="h" name="fd" direction="out"/>
    </method>
    <property name="IsCameraPresent" type="b" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""


def main():
    soquete_pipewire = sys.argv[1]
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    contador = [0]

    def chamada(conexao, remetente, caminho, interface, metodo, parametros, invocacao):
        if metodo == "AccessCamera":
            opcoes = parametros.unpack()[0]
            contador[0] += 1
            token = opcoes.get("handle_token", f"t{contador[0]}")
            remetente_limpo = remetente.lstrip(":").replace(".", "_")
            pedido = f"{CAMINHO}/request/{remetente_limpo}/{token}"
            invocacao.return_value(GLib.Variant("(o)", (pedido,)))
            # Granted: the Response comes after the reply, as a portal's does.
            GLib.idle_add(lambda: conexao.emit_signal(
                remetente, pedido, "org.freedesktop.portal.Request", "Response",
                GLib.Variant("(ua{sv})", (0, {}))) and False)
        elif metodo == "OpenPipeWireRemote":
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect(soquete_pipewire)
            fds = Gio.UnixFDList.new()
            indice = fds.append(s.fileno())
            s.close()
            invocacao.return_value_with_unix_fd_list(GLib.Variant("(h)", (indice,)), fds)
        else:
            invocacao.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", metodo)

    def propriedade(conexao, remetente, caminho, interface, nome):
        return GLib.Variant("b", True) if nome == "IsCameraPresent" else GLib.Variant("u", 1)

    laco = GLib.MainLoop()
    conexao = Gio.bus_get_sync(Gio.BusType.SESSION)
    conexao.register_object(CAMINHO, info, chamada, propriedade, None)
    Gio.bus_own_name_on_connection(
        conexao, NOME, Gio.BusNameOwnerFlags.NONE,
        lambda *a: print("pronto", flush=True), lambda *a: laco.quit())
    laco.run()


if __name__ == "__main__":
    main()
