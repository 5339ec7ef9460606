"""End-to-end environment for the real, unmodified `vantri` binary.

Inside a private mount namespace (the test runs under `unshare -m`), a hosts file maps the
service's and the provider's domains to a loopback address of the test's own, and a CA bundle that
also trusts a test CA is bound over the system's. A test https server on that address (port 443,
plain http on 80) plays the service; Xvfb and a private session bus without service activation
give the program a desktop; HOME and the XDG directories are private temporary folders.

Pages of the test service report to the test through POST /__resultado (JSON bodies), and every
request the server sees is recorded (path, method, headers).
"""

import json
import os
import random
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

AQUI = Path(__file__).resolve().parent
SITE = AQUI / "site"
SISTEMA_CA = Path("/etc/ssl/certs/ca-certificates.crt")

DOMINIO_SERVICO = os.environ.get("VANTRI_DOMINIO_SERVICO", "vantri.ai")
DOMINIO_VERIFICACAO = os.environ.get("VANTRI_DOMINIO_VERIFICACAO", "verificaidade.com.br")
BINARIO = Path(os.environ.get("VANTRI_BINARIO", Path(os.environ.get("VANTRI_BINARY_DIR", ".")) / "src" / "vantri"))

BUS_CONF = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def _executar(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw)


class Pedido:
    """One request as the test server saw it."""

    def __init__(self, metodo, caminho, cabecalhos, corpo):
        self.metodo = metodo
        self.caminho = caminho
        self.cabecalhos = cabecalhos
        self.corpo = corpo

    def __repr__(self):
        return f"{self.metodo} {self.caminho}"


class Servidor:
    """The test service: static files from site/, routes added by the test, and a request log."""

    def __init__(self):
        self.pedidos = []
        self.resultados = []
        self.rotas = {}  # path (without query) -> function(handler) -> (status, headers, body)
        self.pagina_inicial = "vazia.html"
        self.morto = None  # set by Ambiente: a description when the program has ended
        self._cond = threading.Condition()

    def rota(self, caminho, funcao):
        self.rotas[caminho] = funcao

    def pagina(self, caminho, html, tipo="text/html; charset=utf-8", cabecalhos=None):
        """Serves a fixed body at a path."""
        extra = dict(cabecalhos or {})
        corpo = html.encode() if isinstance(html, str) else html
        self.rotas[caminho] = lambda h: (200, {"Content-Type": tipo, **extra}, corpo)

    def registrar(self, pedido):
        with self._cond:
            self.pedidos.append(pedido)
            if pedido.caminho.startswith("/__resultado") and pedido.metodo == "POST":
                self.resultados.append(json.loads(pedido.corpo or b"null"))
            self._cond.notify_all()

    def esperar(self, condicao, tempo=30.0, descricao="condição"):
        """Waits until condicao(self) is true; fails the test with what was seen otherwise, at
        once when the program has ended."""
        fim = time.monotonic() + tempo
        with self._cond:
            while not condicao(self):
                resta = fim - time.monotonic()
                morto = self.morto() if self.morto else None
                if resta <= 0 or morto:
                    raise AssertionError(
                        f"tempo esgotado esperando {descricao}; pedidos: {self.pedidos}; "
                        f"resultados: {self.resultados}; programa: {morto or 'vivo'}")
                self._cond.wait(min(resta, 0.5))

    def esperar_resultados(self, quantos=1, tempo=30.0):
        self.esperar(lambda s: len(s.resultados) >= quantos, tempo, f"{quantos} resultado(s)")
        return list(self.resultados)

    def manipulador(servidor):
        class Manipulador(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _tratar(self, metodo):
                tamanho = int(self.headers.get("Content-Length") or 0)
                corpo = self.rfile.read(tamanho) if tamanho else b""
                pedido = Pedido(metodo, self.path, dict(self.headers), corpo)
                self.pedido = pedido
                servidor.registrar(pedido)
                caminho = self.path.split("?", 1)[0]
                if caminho.startswith("/__resultado"):
                    return self._responder(204, {}, b"")
                if caminho in servidor.rotas:
                    status, cab, corpo = servidor.rotas[caminho](self)
                    return self._responder(status, cab, corpo)
                if caminho == "/app":
                    caminho = "/" + servidor.pagina_inicial
                arquivo = (SITE / caminho.lstrip("/")).resolve()
                if SITE in arquivo.parents and arquivo.is_file():
                    tipo = "text/html; charset=utf-8" if arquivo.suffix == ".html" else (
                        "application/javascript" if arquivo.suffix == ".js" else "application/octet-stream")
                    corpo = arquivo.read_bytes()
                    if arquivo.suffix == ".html":
                        corpo = corpo.replace(b"{{SERVICO}}", DOMINIO_SERVICO.encode()).replace(
                            b"{{VERIFICACAO}}", DOMINIO_VERIFICACAO.encode())
                    return self._responder(200, {"Content-Type": tipo}, corpo)
                return self._responder(404, {"Content-Type": "text/plain"}, b"not found")

            def _responder(self, status, cabecalhos, corpo):
                self.send_response(status)
                for k, v in cabecalhos.items():
                    self.send_header(k, v)
                if status not in (204, 304):
                    self.send_header("Content-Length", str(len(corpo)))
                self.end_headers()
                if corpo and self.command != "HEAD" and status not in (204, 304):
                    self.wfile.write(corpo)

            def do_GET(self):
                self._tratar("GET")

            def do_POST(self):
                self._tratar("POST")

            def do_HEAD(self):
                self._tratar("HEAD")

        return Manipulador


class Ambiente:
    """Everything one end-to-end test needs. Use as a context manager."""

    def __init__(self, hosts_extras=()):
        self.hosts_extras = list(hosts_extras)
        self.servidor = Servidor()
        self.processos = []
        self.app = None
        self.saida_app = None

    # ---- set-up ---------------------------------------------------------------------------
    def __enter__(self):
        if os.geteuid() != 0:
            raise RuntimeError("end-to-end tests need root (mount namespace)")
        if os.readlink("/proc/self/ns/mnt") == os.readlink(f"/proc/{os.getppid()}/ns/mnt"):
            raise RuntimeError("run end-to-end tests under `unshare -m`: they bind files over /etc")
        self.dir = Path(tempfile.mkdtemp(prefix="vantri-e2e-"))
        try:
            self._certificados()
            self._rede()
            self._servidores()
            self._desktop()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def nomes(self):
        d, v = DOMINIO_SERVICO, DOMINIO_VERIFICACAO
        return [d, "www." + d, "app." + d, "a.b." + d, v, "www." + v, *self.hosts_extras]

    def _certificados(self):
        c = self.dir / "ca"
        c.mkdir()
        _executar("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                  "-subj", "/CN=Vantri e2e CA", "-keyout", str(c / "ca.key"), "-out", str(c / "ca.pem"))
        nomes = ",".join(f"DNS:{n}" for n in self.nomes())
        (c / "ext.cnf").write_text(f"subjectAltName={nomes}\nbasicConstraints=CA:FALSE\n")
        _executar("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={DOMINIO_SERVICO}",
                  "-keyout", str(c / "srv.key"), "-out", str(c / "srv.csr"))
        _executar("openssl", "x509", "-req", "-in", str(c / "srv.csr"), "-CA", str(c / "ca.pem"),
                  "-CAkey", str(c / "ca.key"), "-CAcreateserial", "-days", "2",
                  "-extfile", str(c / "ext.cnf"), "-out", str(c / "srv.pem"))
        self.ca = c / "ca.pem"
        self.cert, self.chave = c / "srv.pem", c / "srv.key"

    def _rede(self):
        # A loopback address of our own, so end-to-end tests can run side by side.
        for _ in range(50):
            ip = f"127.{random.randint(1, 254)}.{random.randint(1, 254)}.{random.randint(2, 254)}"
            try:
                s = socket.socket()
                s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                s.bind((ip, 443))
                s.close()
                s = socket.socket()
                s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                s.bind((ip, 80))
                s.close()
                self.ip = ip
                break
            except OSError:
                continue
        else:
            raise RuntimeError("no free loopback address")
        hosts = self.dir / "hosts"
        hosts.write_text("127.0.0.1 localhost\n::1 localhost\n" +
                         "".join(f"{self.ip} {n}\n" for n in self.nomes()))
        bundle = self.dir / "ca-certificates.crt"
        bundle.write_bytes(SISTEMA_CA.read_bytes() + b"\n" + self.ca.read_bytes())
        _executar("mount", "--bind", str(hosts), "/etc/hosts")
        _executar("mount", "--bind", str(bundle), str(SISTEMA_CA))

    def _servidores(self):
        manip = self.servidor.manipulador()
        self.https = ThreadingHTTPServer((self.ip, 443), manip)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(self.cert, self.chave)
        self.https.socket = ctx.wrap_socket(self.https.socket, server_side=True)
        self.http = ThreadingHTTPServer((self.ip, 80), manip)
        for s in (self.https, self.http):
            s.daemon_threads = True
            threading.Thread(target=s.serve_forever, daemon=True).start()

    def _desktop(self):
        self.home = self.dir / "home"
        for sub in (".local/share", ".config", ".cache", "Downloads", "run"):
            (self.home / sub).mkdir(parents=True, exist_ok=True)
        (self.home / "run").chmod(0o700)
        (self.home / ".config/user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        self.display = self._xvfb()
        bus = self.dir / "bus"
        bus.mkdir()
        (self.dir / "bus.conf").write_text(BUS_CONF.format(dir=bus))
        p = subprocess.Popen(["dbus-daemon", f"--config-file={self.dir / 'bus.conf'}", "--nofork",
                              "--print-address=1"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
        self.processos.append(p)
        self.endereco_bus = p.stdout.readline().strip()
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_RUNTIME_DIR": str(self.home / "run"),
            "DISPLAY": self.display,
            "DBUS_SESSION_BUS_ADDRESS": self.endereco_bus,
            "GTK_A11Y": "none",
            "NO_AT_BRIDGE": "1",
            "LANG": "C.UTF-8",
        }

    def _xvfb(self):
        for _ in range(20):
            n = random.randint(100, 3000)
            if Path(f"/tmp/.X11-unix/X{n}").exists() or Path(f"/tmp/.X{n}-lock").exists():
                continue
            p = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if Path(f"/tmp/.X11-unix/X{n}").exists():
                    self.processos.append(p)
                    return f":{n}"
                if p.poll() is not None:
                    break
                time.sleep(0.05)
            p.kill()
        raise RuntimeError("Xvfb did not start")

    # ---- the program ----------------------------------------------------------------------
    def iniciar_app(self, env_extra=None, args=()):
        env = dict(self.env, **(env_extra or {}))
        self.saida_app = open(self.dir / "app.log", "w+")
        self.app = subprocess.Popen([str(BINARIO), *args], env=env, stdout=self.saida_app,
                                    stderr=subprocess.STDOUT, start_new_session=True)
        self.servidor.morto = lambda: (None if self.app.poll() is None
                                       else f"ended with {self.app.returncode}: {self.log_app()}")
        return self.app

    def log_app(self):
        if not self.saida_app:
            return ""
        self.saida_app.flush()
        return (self.dir / "app.log").read_text(errors="replace")

    def janela(self, titulo="Vantri", tempo=20.0):
        """The X11 id of the program's window, once it is mapped."""
        fim = time.monotonic() + tempo
        while time.monotonic() < fim:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{titulo}$"],
                               env=self.env, capture_output=True, text=True)
            if r.returncode == 0 and r.stdout.strip():
                return r.stdout.split()[0]
            if self.app and self.app.poll() is not None:
                raise AssertionError(f"the program ended ({self.app.returncode}): {self.log_app()}")
            time.sleep(0.1)
        raise AssertionError(f"no window titled {titulo}: {self.log_app()}")

    def x(self, *args):
        return _executar(*args, env=self.env).stdout

    def captura(self, destino):
        _executar("import", "-display", self.display, "-window", "root", str(destino))

    # ---- tear-down ------------------------------------------------------------------------
    def __exit__(self, *exc):
        if self.app and self.app.poll() is None:
            try:
                os.killpg(self.app.pid, signal.SIGTERM)
                self.app.wait(5)
            except Exception:
                try:
                    os.killpg(self.app.pid, signal.SIGKILL)
                except Exception:
                    pass
        for s in (getattr(self, "https", None), getattr(self, "http", None)):
            if s:
                s.shutdown()
                s.server_close()
        for p in reversed(self.processos):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        if self.saida_app:
            self.saida_app.close()
        for alvo in ("/etc/hosts", str(SISTEMA_CA)):
            subprocess.run(["umount", alvo], capture_output=True)
        if os.environ.get("VANTRI_E2E_GUARDAR"):
            print(f"e2e files kept in {self.dir}")
        else:
            shutil.rmtree(self.dir, ignore_errors=True)
        return False
