"""The real binary's navigation and downloads: which addresses leave the window for the system's
default handler, and how finished downloads are saved and revealed in the file manager. The
desktop (a recording default handler, a stand-in file manager) is in desktop.py.
"""

import time
import unittest
from urllib.parse import unquote

from ambiente import DOMINIO_SERVICO, DOMINIO_VERIFICACAO, Ambiente
from navegacao.desktop import CABECA, GERENCIADOR, Desktop, esperar_linhas, linhas


@unittest.skipUnless(GERENCIADOR, "VANTRI_GERENCIADOR_ARQUIVOS_TESTE is not set")
class Navegacao(unittest.TestCase):
    def test_links_para_fora_vao_ao_manipulador_e_a_janela_fica(self):
        with Ambiente() as amb:
            desktop = Desktop(amb)
            amb.servidor.pagina("/app", CABECA + """
<a id="fora" href="https://outro.example/fora?x=1">fora</a>
<a id="nova" href="https://outro.example/nova" target="_blank">nova</a>
<a id="correio" href="mailto:alguem@example.com" target="_blank">correio</a>
<script>
  const pausa = (ms) => new Promise((r) => setTimeout(r, ms));
  (async () => {
    await relatar({pagina: "inicio", href: location.href});
    for (const id of ["fora", "nova", "correio"]) {
      document.getElementById(id).click();
      await pausa(500);
    }
    await pausa(1000);
    await relatar({pagina: "depois", href: location.href});
  })();
</script>""")
            amb.iniciar_app()
            inicio, depois = amb.servidor.esperar_resultados(2)
            abertos = esperar_linhas(desktop.abertos, 3)
            self.assertEqual(abertos, ["https://outro.example/fora?x=1",
                                       "https://outro.example/nova", "mailto:alguem@example.com"])
            self.assertEqual(depois["href"], inicio["href"])
            self.assertFalse(any("outro.example" in p.cabecalhos.get("Host", "")
                                 for p in amb.servidor.pedidos))

    def test_o_provedor_fica_na_janela_mas_nao_abre_links_de_nova_janela(self):
        with Ambiente() as amb:
            desktop = Desktop(amb)
            amb.servidor.pagina("/app", CABECA + f"""
<script>location.href = "https://www.{DOMINIO_VERIFICACAO}/provedor";</script>""")
            amb.servidor.pagina("/provedor", CABECA + """
<a id="nova" href="https://outro.example/do-provedor" target="_blank">nova</a>
<script>
  (async () => {
    await relatar({pagina: "provedor", origem: location.origin});
    document.getElementById("nova").click();
    await new Promise((r) => setTimeout(r, 2000));
    await relatar({pagina: "provedor-depois", href: location.href});
  })();
</script>""")
            amb.iniciar_app()
            provedor, depois = amb.servidor.esperar_resultados(2)
            self.assertEqual(provedor["origem"], f"https://www.{DOMINIO_VERIFICACAO}")
            self.assertEqual(depois["href"], f"https://www.{DOMINIO_VERIFICACAO}/provedor")
            self.assertEqual(linhas(desktop.abertos), [])

    def test_subdominio_do_servico_fica_na_janela(self):
        with Ambiente() as amb:
            desktop = Desktop(amb)
            amb.servidor.pagina("/app", CABECA + f"""
<script>location.href = "https://a.b.{DOMINIO_SERVICO}/sub";</script>""")
            amb.servidor.pagina("/sub", CABECA + """
<script>relatar({pagina: "sub", origem: location.origin});</script>""")
            amb.iniciar_app()
            (sub,) = amb.servidor.esperar_resultados(1)
            self.assertEqual(sub["origem"], f"https://a.b.{DOMINIO_SERVICO}")
            self.assertEqual(linhas(desktop.abertos), [])


@unittest.skipUnless(GERENCIADOR, "VANTRI_GERENCIADOR_ARQUIVOS_TESTE is not set")
class Downloads(unittest.TestCase):
    def test_anexos_sao_salvos_sem_sobrescrever_e_revelados_uma_vez(self):
        with Ambiente() as amb:
            desktop = Desktop(amb)
            downloads = amb.home / "Downloads"
            (downloads / "relatorio.pdf").write_bytes(b"antigo")

            def anexo(h):
                return (200, {"Content-Type": "application/pdf",
                              "Content-Disposition": 'attachment; filename="relatorio.pdf"'},
                        b"%PDF-novo")

            def quebrado(h):
                # Promises more than it sends, then drops the connection: the download fails.
                h.send_response(200)
                h.send_header("Content-Type", "application/pdf")
                h.send_header("Content-Disposition", 'attachment; filename="quebrado.pdf"')
                h.send_header("Content-Length", "100000")
                h.end_headers()
                h.wfile.write(b"%PDF-metade")
                h.wfile.flush()
                h.close_connection = True
                h.connection.close()
                raise ConnectionAbortedError("download truncated on purpose")

            amb.servidor.rota("/relatorio", anexo)
            amb.servidor.rota("/quebrado", quebrado)
            amb.servidor.pagina("/app", CABECA + """
<a id="quebrado" href="/quebrado">quebrado</a>
<a id="relatorio" href="/relatorio">relatorio</a>
<script>
  (async () => {
    // Reported first: a navigation that turns into a download stops the page's other loads.
    await relatar({pagina: "cliques"});
    document.getElementById("quebrado").click();
    await new Promise((r) => setTimeout(r, 1500));
    document.getElementById("relatorio").click();
  })();
</script>""")
            amb.iniciar_app()
            amb.servidor.esperar_resultados(1)
            mostrados = esperar_linhas(desktop.mostrados, 1)
            time.sleep(1.5)  # a second reveal would have come by now
            novo = downloads / "relatorio (1).pdf"
            self.assertEqual(len(linhas(desktop.mostrados)), 1, mostrados)
            metodo, uri, inicio = mostrados[0].split("\t")
            self.assertEqual((metodo, unquote(uri), inicio), ("ShowItems", f"file://{novo}", ""))
            self.assertEqual((downloads / "relatorio.pdf").read_bytes(), b"antigo")
            self.assertEqual(novo.read_bytes(), b"%PDF-novo")
            self.assertEqual(linhas(desktop.abertos), [])

    def test_sem_gerenciador_de_arquivos_a_pasta_e_aberta(self):
        with Ambiente() as amb:
            desktop = Desktop(amb, com_gerenciador=False)
            amb.servidor.rota("/nota", lambda h: (200, {
                "Content-Type": "text/plain",
                "Content-Disposition": "attachment; filename=\"../../nota.txt\""}, b"oi"))
            amb.servidor.pagina("/app", CABECA + """
<script>location.href = "/nota";</script>""")
            amb.iniciar_app()
            abertos = esperar_linhas(desktop.abertos, 1)
            self.assertEqual(abertos, [str(amb.home / "Downloads")])
            salvos = list((amb.home / "Downloads").iterdir())
            self.assertEqual(len(salvos), 1, salvos)  # the name cannot climb out of the folder
            self.assertEqual(salvos[0].read_bytes(), b"oi")
            self.assertFalse((amb.home / "nota.txt").exists())


if __name__ == "__main__":
    unittest.main()
