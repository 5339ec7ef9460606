"""The real services behind the biometric vault, for end-to-end tests of the `vantri` binary.

gnome-keyring's Secret Service on the Ambiente's session bus, and fprintd with libfprint's virtual
reader on a private "system" bus of its own (permissive, without activation) beside
python3-dbusmock's polkitd template allowing the fprint actions. The test enrolls fingers through
fprintd's D-Bus API, presents a finger to the reader while the program verifies, and reads the
keyring's items. Everything stops on exit, also when the test fails.
"""

import os
import secrets
import signal
import socket
import subprocess
import threading
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

FPRINT = "net.reactivated.Fprint"
GERENTE = "/net/reactivated/Fprint/Manager"
LEITOR = "net.reactivated.Fprint.Device"
SEGREDOS = "org.freedesktop.secrets"
SERVICO_COFRE = "ai.vantri.tessavo.bio"
COLECAO = "/org/freedesktop/secrets/collection/login"

CONF_SISTEMA = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={soquete}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

ACOES_FPRINT = ["net.reactivated.fprint.device.verify", "net.reactivated.fprint.device.enroll",
                "net.reactivated.fprint.device.setusername"]


def conectar(endereco):
    """A private connection to a bus; its signals go to the caller's thread-default context."""
    return Gio.DBusConnection.new_for_address_sync(
        endereco, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


class ServicosCofre:
    """Keyring and fingerprint services for one Ambiente. Use as a context manager inside it.

    With com_leitor false, fprintd runs without any reader."""

    def __init__(self, amb, com_leitor=True):
        self.amb = amb
        self.com_leitor = com_leitor
        self.dir = amb.dir / "cofre"
        self.processos = []
        self.soquete_leitor = self.dir / "leitor" if com_leitor else None
        # The print the reader reports on each verification, or None to leave the reader untouched;
        # `a_seguir` holds the ones for the next verifications, in order, before this default.
        self.digital_apresentada = None
        self.a_seguir = []
        self.verificacoes = 0  # VerifyFingerSelected signals seen
        self._cond = threading.Condition()
        self._vigia = None
        self._conexao_chaveiro = None
        self._daemon_chaveiro = None
        self._senha = secrets.token_urlsafe(16)  # fresh per run: unlocks the login collection

    # ---- start and stop -------------------------------------------------------------------
    def __enter__(self):
        self.dir.mkdir()
        try:
            self._chaveiro()
            self._sistema()
            self._fprintd()
            self._vigiar()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self._vigia:
            contexto, laco, fio = self._vigia
            contexto.invoke_full(GLib.PRIORITY_DEFAULT, lambda: laco.quit() and False)
            fio.join(5)
            self._vigia = None
        if self._conexao_chaveiro:
            self._conexao_chaveiro.close_sync(None)
            self._conexao_chaveiro = None
        for p in reversed(self.processos):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.processos = []
        return False

    @property
    def env_app(self):
        """What the program needs to find this fprintd: pass to Ambiente.iniciar_app."""
        return {"DBUS_SYSTEM_BUS_ADDRESS": self.endereco_sistema}

    def _iniciar(self, nome, args, env, entrada=None):
        log = open(self.dir / f"{nome}.log", "w")
        p = subprocess.Popen(args, env=env, stdin=subprocess.PIPE if entrada else subprocess.DEVNULL,
                             stdout=log, stderr=subprocess.STDOUT)
        log.close()
        self.processos.append(p)
        if entrada:
            p.stdin.write(entrada.encode())
            p.stdin.close()
        return p

    def _esperar_nome(self, endereco, nome, quem):
        r = subprocess.run(["gdbus", "wait", "--address", endereco, "--timeout", "10", nome],
                           capture_output=True, text=True, timeout=20)
        if r.returncode != 0:
            logs = {f.name: f.read_text(errors="replace") for f in self.dir.glob("*.log")}
            raise RuntimeError(f"{quem} did not start ({nome}): {r.stderr} {logs}")

    def _chaveiro(self):
        # A non-empty password: an empty one makes no login collection.
        self._daemon_chaveiro = self._iniciar(
            "gnome-keyring", ["gnome-keyring-daemon", "--foreground", "--unlock",
                              "--components=secrets"], self.amb.env, entrada=self._senha)
        self._esperar_nome(self.amb.endereco_bus, SEGREDOS, "gnome-keyring-daemon")
        if not self._conexao_chaveiro:
            self._conexao_chaveiro = conectar(self.amb.endereco_bus)

    def _sistema(self):
        soquete = self.dir / "system-bus"
        (self.dir / "system-bus.conf").write_text(CONF_SISTEMA.format(soquete=soquete))
        self._iniciar("system-bus", ["dbus-daemon", "--nofork",
                                     f"--config-file={self.dir / 'system-bus.conf'}"], None)
        fim = time.monotonic() + 10
        while not soquete.exists():
            if time.monotonic() > fim or self.processos[-1].poll() is not None:
                raise RuntimeError("the private system bus did not start")
            time.sleep(0.02)
        self.endereco_sistema = f"unix:path={soquete}"

    def _fprintd(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "DBUS_SYSTEM_BUS_ADDRESS": self.endereco_sistema}
        self._iniciar("polkitd", ["/usr/bin/python3", "-m", "dbusmock", "--system",
                                  "--template", "polkitd"], env)
        self._esperar_nome(self.endereco_sistema, "org.freedesktop.PolicyKit1", "the polkitd mock")
        self._chamar_sistema("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                             "org.freedesktop.DBus.Mock", "SetAllowed",
                             GLib.Variant("(as)", (ACOES_FPRINT,)))
        estado = self.dir / "fprint-state"
        estado.mkdir()
        env = dict(env, STATE_DIRECTORY=str(estado))
        if self.com_leitor:
            env["FP_VIRTUAL_DEVICE"] = str(self.soquete_leitor)
        self._iniciar("fprintd", ["/usr/libexec/fprintd", "--no-timeout"], env)
        self._esperar_nome(self.endereco_sistema, FPRINT, "fprintd")

    def _chamar_sistema(self, destino, caminho, interface, metodo, parametros=None):
        c = conectar(self.endereco_sistema)
        try:
            return c.call_sync(destino, caminho, interface, metodo, parametros, None,
                               Gio.DBusCallFlags.NONE, 10000, None)
        finally:
            c.close_sync(None)

    # ---- the reader -----------------------------------------------------------------------
    def escanear(self, digital):
        """Presents a print to the virtual reader (its socket exists only while it is claimed)."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.connect(str(self.soquete_leitor))
            s.sendall(f"SCAN {digital}".encode())

    def _vigiar(self):
        """A thread with a main loop of its own that counts the verifications fprintd starts and,
        once fprintd listens for a finger, presents `digital_apresentada` when one is set."""
        contexto = GLib.MainContext.new()
        laco = GLib.MainLoop.new(contexto, False)
        pronto = threading.Event()
        erro = []

        def ao_selecionar(*_):
            with self._cond:
                self.verificacoes += 1
                digital = self.a_seguir.pop(0) if self.a_seguir else self.digital_apresentada
                self._cond.notify_all()
            if digital is not None:
                try:
                    self.escanear(digital)
                except OSError as e:  # seen as a verification that never ends
                    print(f"could not present {digital}: {e}")

        def rodar():
            contexto.push_thread_default()
            try:
                c = conectar(self.endereco_sistema)
                c.signal_subscribe(None, LEITOR, "VerifyFingerSelected", None, None,
                                   Gio.DBusSignalFlags.NONE, ao_selecionar)
                # A round trip: the match rule is in place once it returns.
                c.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "GetId", None, None, Gio.DBusCallFlags.NONE, 5000, None)
            except GLib.Error as e:
                erro.append(e)
                pronto.set()
                return
            pronto.set()
            laco.run()
            c.close_sync(None)
            contexto.pop_thread_default()

        fio = threading.Thread(target=rodar, daemon=True)
        fio.start()
        pronto.wait(10)
        if erro or not pronto.is_set():
            raise RuntimeError(f"cannot watch fprintd: {erro}")
        self._vigia = (contexto, laco, fio)

    def apresentar(self, *digitais, depois=None):
        """The prints (or None) for the next verifications, in order; `depois` for later ones."""
        with self._cond:
            self.a_seguir = list(digitais)
            self.digital_apresentada = depois

    def esperar_verificacao(self, n, tempo=30.0):
        """Waits until fprintd has started the n-th verification since start."""
        with self._cond:
            if not self._cond.wait_for(lambda: self.verificacoes >= n, tempo):
                raise AssertionError(f"fprintd started {self.verificacoes} verification(s), "
                                     f"not {n}; program: {self.amb.log_app()}")

    def cadastrar(self, dedo, digital, tempo=20.0):
        """Enrolls a finger for the calling user (root) through fprintd's D-Bus API: Claim,
        EnrollStart, one scan per stage until "enroll-completed", EnrollStop, Release."""
        contexto = GLib.MainContext.new()
        contexto.push_thread_default()
        c = conectar(self.endereco_sistema)
        estados = []
        try:
            chamar = (lambda caminho, interface, metodo, p=None: c.call_sync(
                FPRINT, caminho, interface, metodo, p, None, Gio.DBusCallFlags.NONE, 10000, None))
            leitor = chamar(GERENTE, FPRINT + ".Manager", "GetDefaultDevice").unpack()[0]
            c.signal_subscribe(FPRINT, LEITOR, "EnrollStatus", leitor, None,
                               Gio.DBusSignalFlags.NONE,
                               lambda *a: estados.append(a[5].unpack()))
            chamar(leitor, LEITOR, "Claim", GLib.Variant("(s)", ("",)))
            try:
                chamar(leitor, LEITOR, "EnrollStart", GLib.Variant("(s)", (dedo,)))
                try:
                    fim = time.monotonic() + tempo
                    while time.monotonic() < fim:
                        visto = len(estados)
                        self.escanear(digital)
                        while len(estados) == visto and time.monotonic() < fim:
                            if not contexto.iteration(False):
                                time.sleep(0.002)
                        if not estados or len(estados) == visto:
                            break
                        resultado, final = estados[-1]
                        if resultado == "enroll-completed":
                            return
                        if final:
                            break
                    raise AssertionError(f"enrollment of {dedo} failed: {estados}")
                finally:
                    chamar(leitor, LEITOR, "EnrollStop")
            finally:
                chamar(leitor, LEITOR, "Release")
        finally:
            c.close_sync(None)
            while contexto.iteration(False):
                pass
            contexto.pop_thread_default()

    # ---- the keyring ----------------------------------------------------------------------
    def _segredos(self, metodo, parametros, interface="org.freedesktop.Secret.Service"):
        # One connection for the test's whole run: transfer sessions belong to it.
        return self._conexao_chaveiro.call_sync(
            SEGREDOS, "/org/freedesktop/secrets", interface, metodo, parametros, None,
            Gio.DBusCallFlags.NONE, 10000, None).unpack()

    def _buscar(self, cred_id):
        atributos = {"service": SERVICO_COFRE}
        if cred_id is not None:
            atributos["account"] = cred_id
        return self._segredos("SearchItems", GLib.Variant("(a{ss})", (atributos,)))

    def itens_cofre(self, cred_id=None):
        """The vault's items in the keyring (all, or one credential's): {path: secret bytes}.
        The keyring must be unlocked."""
        desbloqueados, trancados = self._buscar(cred_id)
        assert not trancados, f"locked vault items: {trancados}"
        if not desbloqueados:
            return {}
        _, sessao = self._segredos("OpenSession", GLib.Variant("(sv)", ("plain", GLib.Variant("s", ""))))
        valores = self._segredos("GetSecrets", GLib.Variant("(aoo)", (desbloqueados, sessao)))[0]
        return {caminho: bytes(v[2]) for caminho, v in valores.items()}

    def existe_item(self, cred_id):
        """Whether the keyring holds the credential's item, locked or not."""
        desbloqueados, trancados = self._buscar(cred_id)
        return bool(desbloqueados or trancados)

    def parar_chaveiro(self):
        """The keyring daemon ends and leaves the bus."""
        self._daemon_chaveiro.terminate()
        self._daemon_chaveiro.wait(10)

    def iniciar_chaveiro(self):
        """Starts the keyring daemon again on the same files, unlocked with the same password."""
        self._chaveiro()

    def pausar_chaveiro(self):
        """SIGSTOP: the daemon stays on the bus and answers nothing."""
        self._daemon_chaveiro.send_signal(signal.SIGSTOP)

    def retomar_chaveiro(self):
        self._daemon_chaveiro.send_signal(signal.SIGCONT)

    def trancar_chaveiro(self):
        self._segredos("Lock", GLib.Variant("(ao)", ([COLECAO],)))

    def destrancar_chaveiro(self):
        """Unlocks with the password, as the login does (no prompt: there is no one to answer)."""
        _, sessao = self._segredos("OpenSession", GLib.Variant("(sv)", ("plain", GLib.Variant("s", ""))))
        self._segredos("UnlockWithMasterPassword",
                       GLib.Variant("(o(oayays))", (COLECAO, (sessao, b"", self._senha.encode(),
                                                              "text/plain"))),
                       interface="org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface")
