"""The real binary's update check, once per launch, against the test service, straight or through
the desktop's proxy settings."""

import json
import socket
import subprocess
import sys
import time
import unittest
from pathlib import Path

from ambiente import DOMINIO_SERVICO, Ambiente

CAMINHO = "/desktop/atualizacao/linux/x86_64/0.3.0"
PROXY = Path(__file__).resolve().parent.parent / "atualizador" / "proxy_connect.py"


def proxy_do_desktop(amb, porta):
    """Names 127.0.0.1:porta as the https proxy in the desktop's settings, the way a GNOME session
    keeps them (a GSettings keyfile backend); returns the environment that makes GIO read them."""
    arquivo = amb.home / ".config/glib-2.0/settings/keyfile"
    arquivo.parent.mkdir(parents=True, exist_ok=True)
    arquivo.write_text("[system/proxy]\nmode='manual'\n\n"
                       f"[system/proxy/https]\nhost='127.0.0.1'\nport={porta}\n")
    return {"GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "GNOME"}


def substituir_endpoint(amb, url):
    dados = amb.home / ".local/share/ai.vantri.desktop"
    dados.mkdir(parents=True, exist_ok=True)
    (dados / "atualizacao-endpoint.txt").write_text(url)


def lancamento(amb, versao="9.9.9"):
    return json.dumps({
        "version": versao,
        "notes": "teste",
        "pub_date": "2026-12-01T00:00:00Z",
        "url": f"https://{DOMINIO_SERVICO}/lancamento.tar.gz",
        "signature": "dW50cnVzdGVkIGNvbW1lbnQ6IGZhbHNvCg==",
    })


class Atualizacao(unittest.TestCase):
    def _pedidos(self, amb, caminho):
        return [p for p in amb.servidor.pedidos if p.caminho.split("?")[0] == caminho]

    def test_verifica_o_endpoint_e_nao_instala_o_que_nao_verifica(self):
        with Ambiente() as amb:
            amb.servidor.pagina(CAMINHO, lancamento(amb), tipo="application/json")
            amb.servidor.pagina("/lancamento.tar.gz", b"\x1f\x8b nada", tipo="application/octet-stream")
            amb.iniciar_app()
            amb.servidor.esperar(lambda s: self._pedidos(amb, "/lancamento.tar.gz"), 30,
                                 "o download do lançamento")
            verificacao = self._pedidos(amb, CAMINHO)
            self.assertEqual(len(verificacao), 1)
            self.assertEqual(verificacao[0].cabecalhos.get("Accept"), "application/json")
            baixado = self._pedidos(amb, "/lancamento.tar.gz")[0]
            self.assertEqual(baixado.cabecalhos.get("Accept"), "application/octet-stream")
            time.sleep(1)
            self.assertIsNone(amb.app.poll(), amb.log_app())

    def test_arquivo_de_endpoint_redireciona_a_verificacao(self):
        with Ambiente() as amb:
            substituir_endpoint(
                amb, f"\n  https://app.{DOMINIO_SERVICO}/outro/{{{{target}}}}/{{{{current_version}}}}  \n\n")
            amb.servidor.rota("/outro/linux/0.3.0", lambda h: (204, {}, b""))
            amb.iniciar_app()
            amb.servidor.esperar(lambda s: self._pedidos(amb, "/outro/linux/0.3.0"), 30, "a verificação")
            pedido = self._pedidos(amb, "/outro/linux/0.3.0")[0]
            self.assertEqual(pedido.cabecalhos.get("Host"), f"app.{DOMINIO_SERVICO}")
            self.assertEqual(self._pedidos(amb, CAMINHO), [])

    def test_arquivo_de_endpoint_http_desliga_a_verificacao(self):
        with Ambiente() as amb:
            substituir_endpoint(amb, f"http://{DOMINIO_SERVICO}/outro")
            amb.servidor.pagina_inicial = "vazia.html"
            amb.iniciar_app()
            amb.janela()
            amb.servidor.esperar(lambda s: any(p.caminho.startswith("/app") for p in s.pedidos), 30,
                                 "a página inicial")
            time.sleep(3)
            caminhos = [p.caminho for p in amb.servidor.pedidos]
            self.assertFalse([c for c in caminhos if c.startswith(("/outro", "/desktop"))], caminhos)


class AtualizacaoPeloProxy(unittest.TestCase):
    """The check goes the way the window's pages go: through the proxy the desktop names."""

    def test_a_verificacao_passa_pelo_proxy_do_desktop(self):
        with Ambiente() as amb:
            log = amb.dir / "tuneis"
            proxy = subprocess.Popen([sys.executable, str(PROXY), str(amb.dir / "porta-proxy"), str(log)])
            amb.processos.append(proxy)
            porta = amb.dir / "porta-proxy"
            fim = time.monotonic() + 10
            while not porta.exists() and time.monotonic() < fim:
                time.sleep(0.05)
            # The check on a host of its own, so that its tunnel is told apart from the page's.
            substituir_endpoint(amb, f"https://app.{DOMINIO_SERVICO}/outro/{{{{target}}}}")
            amb.servidor.rota("/outro/linux", lambda h: (204, {}, b""))
            amb.iniciar_app(env_extra=proxy_do_desktop(amb, int(porta.read_text())))
            amb.servidor.esperar(lambda s: any(p.caminho == "/outro/linux" for p in s.pedidos), 30,
                                 "a verificação")
            amb.servidor.esperar(lambda s: any(p.caminho.startswith("/app") for p in s.pedidos), 30,
                                 "a página inicial")
            pedido = next(p for p in amb.servidor.pedidos if p.caminho == "/outro/linux")
            self.assertEqual(pedido.cabecalhos.get("Accept"), "application/json")
            tuneis = log.read_text().split()
            self.assertIn(f"app.{DOMINIO_SERVICO}:443", tuneis, "the check went around the proxy")
            self.assertIn(f"{DOMINIO_SERVICO}:443", tuneis, "the page went around the proxy")

    def test_com_o_proxy_fora_do_ar_a_verificacao_falha_sem_travar_nem_instalar(self):
        with Ambiente() as amb, socket.socket() as reservado:
            # A port that is held but never listens: every connection to the proxy is refused.
            reservado.bind(("127.0.0.1", 0))
            amb.servidor.pagina(CAMINHO, lancamento(amb), tipo="application/json")
            amb.servidor.pagina("/lancamento.tar.gz", b"\x1f\x8b nada", tipo="application/octet-stream")
            amb.iniciar_app(env_extra=proxy_do_desktop(amb, reservado.getsockname()[1]))
            amb.janela()
            time.sleep(3)
            caminhos = [p.caminho for p in amb.servidor.pedidos]
            self.assertFalse([c for c in caminhos if c.startswith(("/desktop", "/lancamento"))],
                             "the check went around the proxy")
            self.assertIsNone(amb.app.poll(), amb.log_app())


if __name__ == "__main__":
    unittest.main()
