"""What the window keeps between launches: cookies with an expiry, in the data directory. Session
cookies end with the launch; a store that cannot be written leaves cookies in memory."""

import os
import signal
import subprocess
import unittest

from ambiente import Ambiente

DADOS = ".local/share/ai.vantri.desktop"
UM_MES = 30 * 24 * 3600

# The page sets two cookies itself and asks the server for two HttpOnly ones; one of each pair
# has an expiry, the other ends with the session. Then it reports what it can see.
PAGINA = """<!doctype html><script src="/comum.js"></script><script>
document.cookie = "doc=1; Max-Age=%d; Path=/; Secure";
document.cookie = "doc_sessao=1; Path=/; Secure";
Promise.all([fetch("/definir"), fetch("/definir-sessao")])
  .then(() => fetch("/eco"))
  .then(() => relatar({visiveis: document.cookie}));
</script>""" % UM_MES


def cookie(valor):
    return lambda h: (204, {"Set-Cookie": valor}, b"")


def cookies_de(pedido):
    texto = pedido.cabecalhos.get("Cookie", "")
    return {c.strip().split("=", 1)[0] for c in texto.split(";") if c.strip()}


def preparar(amb):
    amb.servidor.pagina("/app", PAGINA)
    amb.servidor.rota("/definir", cookie(f"http=1; Max-Age={UM_MES}; Path=/; HttpOnly; Secure"))
    amb.servidor.rota("/definir-sessao", cookie("http_sessao=1; Path=/; HttpOnly; Secure"))
    amb.servidor.rota("/eco", lambda h: (204, {}, b""))


def encerrar(amb):
    os.killpg(amb.app.pid, signal.SIGTERM)
    amb.app.wait(10)
    amb.saida_app.close()
    amb.saida_app = None


def pedidos_de(amb, caminho, desde):
    return [p for p in amb.servidor.pedidos[desde:] if p.caminho.split("?")[0] == caminho]


class Sessao(unittest.TestCase):
    def test_cookie_com_validade_volta_na_partida_seguinte_e_o_de_sessao_nao(self):
        with Ambiente() as amb:
            preparar(amb)
            amb.iniciar_app()
            amb.servidor.esperar_resultados(1)
            # Within the launch every cookie goes out.
            eco = pedidos_de(amb, "/eco", 0)[0]
            self.assertEqual(cookies_de(eco), {"doc", "doc_sessao", "http", "http_sessao"})
            self.assertTrue((amb.home / DADOS / "cookies.sqlite").is_file())
            encerrar(amb)

            desde = len(amb.servidor.pedidos)
            amb.iniciar_app()
            r = amb.servidor.esperar_resultados(2)[1]
            # The very first request of the new launch already carries the kept cookies.
            self.assertEqual(cookies_de(pedidos_de(amb, "/app", desde)[0]), {"doc", "http"})
            self.assertNotIn("http", r["visiveis"])
            self.assertNotIn("cookies are kept in memory", amb.log_app())

    def test_armazenamento_que_nao_abre_deixa_os_cookies_na_memoria(self):
        casos = {
            "somente_leitura": lambda d: (
                subprocess.run(["mount", "--bind", d, d], check=True),
                subprocess.run(["mount", "-o", "remount,bind,ro", d], check=True)),
            "disco_cheio": lambda d: (
                subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", d], check=True),
                subprocess.run(["dd", "if=/dev/zero", f"of={d}/cheio", "bs=4k"],
                               capture_output=True)),
        }
        for nome, montar in casos.items():
            with self.subTest(nome), Ambiente() as amb:
                dados = amb.home / DADOS
                dados.mkdir(parents=True)
                montar(str(dados))
                try:
                    preparar(amb)
                    amb.iniciar_app()
                    amb.janela()
                    amb.servidor.esperar_resultados(1)
                    eco = pedidos_de(amb, "/eco", 0)[0]
                    self.assertEqual(cookies_de(eco), {"doc", "doc_sessao", "http", "http_sessao"})
                    linhas = [l for l in amb.log_app().splitlines() if "cookies" in l]
                    self.assertEqual(len(linhas), 1, amb.log_app())
                    self.assertIn(str(dados), linhas[0])
                finally:
                    encerrar(amb)
                    subprocess.run(["umount", str(dados)], capture_output=True)


if __name__ == "__main__":
    unittest.main()
