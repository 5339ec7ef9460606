"""Camera requests from the real binary, with a camera offered the way a desktop offers one: a
private PipeWire (with WirePlumber) holding a test-pattern video source, reached through a
stand-in of the desktop portal's Camera interface on the test's session bus."""

import json
import subprocess
import sys
import threading
import time
import unittest
from pathlib import Path
from urllib.parse import quote

from ambiente import DOMINIO_SERVICO, DOMINIO_VERIFICACAO, Ambiente

AQUI = Path(__file__).resolve().parent
S, V = DOMINIO_SERVICO, DOMINIO_VERIFICACAO
NEGADO = "NotAllowedError"


def esperar(condicao, descricao, tempo=30.0):
    fim = time.monotonic() + tempo
    while time.monotonic() < fim:
        valor = condicao()
        if valor:
            return valor
        time.sleep(0.1)
    raise AssertionError(f"tempo esgotado esperando {descricao() if callable(descricao) else descricao}")


def midia(base, **parametros):
    """The test page's address with its parameters (see site/midia.html)."""
    consulta = "&".join(f"{k}={quote(str(v), safe='')}" for k, v in parametros.items())
    return f"{base}/midia.html" + (f"?{consulta}" if consulta else "")


def camera_pronta(amb):
    """The test camera's node is in PipeWire and offers its formats: WebKit leaves out a device
    whose formats it cannot read."""
    r = subprocess.run(["pw-dump"], env=amb.env, capture_output=True, text=True)
    try:
        objetos = json.loads(r.stdout)
    except ValueError:
        return False
    for o in objetos:
        info = o.get("info") or {}
        if (info.get("props") or {}).get("node.description") == "TestCam":
            return bool((info.get("params") or {}).get("EnumFormat"))
    return False


def iniciar_camera(amb):
    """PipeWire, WirePlumber, the test camera and the portal stand-in, in the test's desktop.
    The portal owns its name before the program starts: the test bus activates nothing."""
    run = Path(amb.env["XDG_RUNTIME_DIR"])
    log = open(amb.dir / "camera.log", "w")  # the children keep their own copies

    def processo(*args, **kw):
        p = subprocess.Popen(args, env=amb.env, stdout=kw.get("stdout", log),
                             stderr=subprocess.STDOUT if "stdout" not in kw else log, text=True)
        amb.processos.append(p)
        return p

    processo("pipewire")
    esperar(lambda: (run / "pipewire-0").exists(), "o PipeWire")
    processo("wireplumber")
    processo("gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "!",
             "video/x-raw,width=640,height=480", "!", "pipewiresink", "mode=provide",
             "stream-properties=props,media.class=Video/Source,node.description=TestCam")
    esperar(lambda: camera_pronta(amb), "a câmera de teste no PipeWire, com os seus formatos")
    portal = processo(sys.executable, str(AQUI / "portal_camera.py"), str(run / "pipewire-0"),
                      stdout=subprocess.PIPE)
    pronto = portal.stdout.readline().strip()
    portal.stdout.close()
    log.close()
    if pronto != "pronto":
        raise AssertionError(f"the portal stand-in did not start: {(amb.dir / 'camera.log').read_text()}")


class Perguntas:
    """The question windows (titled with the asking site's host), answered as a person would:
    with the mouse, on the allow (right) or the deny (left of it) button."""

    def __init__(self, amb):
        self.amb = amb
        self.respondidas = 0

    def abertas(self, host):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{host}$"],
                           env=self.amb.env, capture_output=True, text=True)
        return r.stdout.split()

    def esperar(self, host):
        return esperar(lambda: (self.abertas(host) or [None])[0],
                       lambda: f"a pergunta de {host}; resultados: {self.amb.servidor.resultados}; "
                               f"pedidos: {self.amb.servidor.pedidos}; programa: {self.amb.log_app()}")

    def responder(self, host, permitir):
        janela = self.esperar(host)
        g = dict(c.split("=", 1) for c in self.amb.x("xdotool", "getwindowgeometry", "--shell",
                                                       janela).split())
        largura, altura = int(g["WIDTH"]), int(g["HEIGHT"])
        x = largura - 45 if permitir else largura - 125
        self.amb.x("xdotool", "mousemove", "--window", janela, str(x), str(altura - 32),
                   "click", "1")
        esperar(lambda: janela not in self.abertas(host), "a pergunta fechar")
        self.respondidas += 1


def preparar(amb, inicial):
    iniciar_camera(amb)
    amb.servidor.pagina("/app", f'<script>location.replace("{inicial}")</script>')
    amb.iniciar_app()
    return Perguntas(amb)


class Midia(unittest.TestCase):
    def test_cada_host_e_perguntado_uma_vez_e_a_resposta_vale_ate_o_fim(self):
        with Ambiente() as amb:
            provedor_de_novo = midia(f"https://{V}")
            provedor = midia(f"https://{V}", juntos=2, depois=provedor_de_novo)
            servico_de_novo = midia(f"https://{S}", depois=provedor)
            perguntas = preparar(amb, midia(f"https://{S}", depois=servico_de_novo))

            # The service asks: denied, and denied again without a second question.
            perguntas.responder(S, permitir=False)
            r = amb.servidor.esperar_resultados(2)
            self.assertEqual([(x["origem"], x.get("erro")) for x in r],
                             [(f"https://{S}", NEGADO)] * 2)

            # The provider's page asks twice at once: one question, allowed, two live cameras;
            # asked again later, it gets the camera without a question.
            perguntas.responder(V, permitir=True)
            r = amb.servidor.esperar_resultados(5)[2:]
            for x in r:
                self.assertEqual((x["origem"], x["tipo"], x["estado"], x["largura"]),
                                 (f"https://{V}", "video", "live", 640), x)
            self.assertEqual(perguntas.respondidas, 2)
            self.assertEqual(perguntas.abertas(S) + perguntas.abertas(V), [])

    def test_quadro_do_provedor_pergunta_e_pagina_sem_https_e_recusada_calada(self):
        with Ambiente() as amb:
            http = midia(f"http://{S}")
            perguntas = preparar(amb, midia(f"https://{S}", juntos=0, depois=http,
                                            quadro=midia(f"https://{V}")))
            # The frame asks through its page: the question names the page's host.
            perguntas.responder(S, permitir=True)
            quadro = amb.servidor.esperar_resultados(1)[0]
            self.assertEqual((quadro["origem"], quadro["topo"], quadro["estado"]),
                             (f"https://{V}", False, "live"))
            # A plain-http page of the same host is refused without a question (WebKit gives a
            # page that is not secure no media devices at all: a TypeError).
            r = amb.servidor.esperar_resultados(2)[1]
            self.assertEqual(r["origem"], f"http://{S}")
            self.assertIn("erro", r)
            self.assertEqual(perguntas.abertas(S), [])
            self.assertEqual(perguntas.respondidas, 1)

    def test_pagina_que_sai_leva_a_pergunta_junto(self):
        with Ambiente() as amb:
            liberar = threading.Event()
            amb.servidor.rota("/liberar", lambda h: (liberar.wait(20), (204, {}, b""))[1])
            perguntas = preparar(amb, midia(f"https://{S}", sair=midia(f"https://{S}")))
            primeira = perguntas.esperar(S)
            liberar.set()
            # The question goes with its page; the next page's request is asked anew.
            esperar(lambda: primeira not in perguntas.abertas(S), "a pergunta sumir")
            perguntas.responder(S, permitir=True)
            r = amb.servidor.esperar_resultados(1)
            self.assertEqual([x.get("estado") for x in r], ["live"])
            self.assertEqual(perguntas.respondidas, 1)


if __name__ == "__main__":
    unittest.main()
