"""The real binary's update check, once per launch, against the test service."""

import json
import time
import unittest

from ambiente import DOMINIO_SERVICO, Ambiente

CAMINHO = "/desktop/atualizacao/linux/x86_64/0.3.0"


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
            dados = amb.home / ".local/share/ai.vantri.desktop"
            dados.mkdir(parents=True)
            (dados / "atualizacao-endpoint.txt").write_text(
                f"\n  https://app.{DOMINIO_SERVICO}/outro/{{{{target}}}}/{{{{current_version}}}}  \n\n")
            amb.servidor.rota("/outro/linux/0.3.0", lambda h: (204, {}, b""))
            amb.iniciar_app()
            amb.servidor.esperar(lambda s: self._pedidos(amb, "/outro/linux/0.3.0"), 30, "a verificação")
            pedido = self._pedidos(amb, "/outro/linux/0.3.0")[0]
            self.assertEqual(pedido.cabecalhos.get("Host"), f"app.{DOMINIO_SERVICO}")
            self.assertEqual(self._pedidos(amb, CAMINHO), [])

    def test_arquivo_de_endpoint_http_desliga_a_verificacao(self):
        with Ambiente() as amb:
            dados = amb.home / ".local/share/ai.vantri.desktop"
            dados.mkdir(parents=True)
            (dados / "atualizacao-endpoint.txt").write_text(f"http://{DOMINIO_SERVICO}/outro")
            amb.servidor.pagina_inicial = "vazia.html"
            amb.iniciar_app()
            amb.janela()
            amb.servidor.esperar(lambda s: any(p.caminho.startswith("/app") for p in s.pedidos), 30,
                                 "a página inicial")
            time.sleep(3)
            caminhos = [p.caminho for p in amb.servidor.pedidos]
            self.assertFalse([c for c in caminhos if c.startswith(("/outro", "/desktop"))], caminhos)


if __name__ == "__main__":
    unittest.main()
