"""What may leave the window, tried as a hostile frame would: hand-offs to the system's handlers
(only http, https, mailto and tel; from another frame only after a person's click; without one at
most one a second), downloads a frame starts by itself, and the bridge in a document rewritten by
document.open().

The provider's pages play the hostile frame: the gate refuses them everything, so nothing they do
by script may reach a handler or the Downloads folder. The desktop is desktop.py's, with handlers
for ssh, smb and a made-up scheme as well.
"""

import re
import time
import unittest
from urllib.parse import unquote

from ambiente import DOMINIO_SERVICO, DOMINIO_VERIFICACAO, Ambiente
from navegacao.desktop import CABECA, ESQUEMA_INVENTADO, GERENCIADOR, Desktop, esperar_linhas, linhas

PROVEDOR = f"https://www.{DOMINIO_VERIFICACAO}"

# A frame of the provider's filling the whole view, so a click anywhere lands in it.
QUADRO_INTEIRO = ('<style>html,body{margin:0;height:100%}iframe{position:fixed;inset:0;'
                  'width:100%;height:100%;border:0}</style>'
                  f'<iframe src="{PROVEDOR}/quadro-provedor"></iframe>')

PAUSA = "const pausa = (ms) => new Promise((r) => setTimeout(r, ms));"


def esperar(condicao, descricao, tempo=20.0):
    fim = time.monotonic() + tempo
    while time.monotonic() < fim:
        if condicao():
            return
        time.sleep(0.1)
    raise AssertionError(f"tempo esgotado esperando {descricao}")


@unittest.skipUnless(GERENCIADOR, "VANTRI_GERENCIADOR_ARQUIVOS_TESTE is not set")
class Entregas(unittest.TestCase):
    def test_sem_clique_so_o_documento_principal_entrega_e_uma_vez_por_segundo(self):
        with Ambiente() as amb:
            desktop = Desktop(amb)
            # The provider's frame navigates itself, without any click, to handlers' schemes and
            # to another site, one by one and then in a burst; it clicks its own links by script,
            # one of them aimed at the top; then it tells the page it is done.
            amb.servidor.pagina("/quadro-provedor", CABECA + f"""
<a id="proprio" href="https://fora.example/link-do-quadro">a</a>
<a id="topo" href="https://fora.example/link-para-o-topo" target="_top">b</a>
<script>
  {PAUSA}
  (async () => {{
    for (const url of ["ssh://root@servidor.example/", "smb://servidor.example/partilha",
                       "https://fora.example/do-quadro", "tel:+5511999990000",
                       "{ESQUEMA_INVENTADO}:do-quadro"]) {{
      location.href = url;
      await pausa(300);
    }}
    for (const id of ["proprio", "topo"]) {{
      document.getElementById(id).click();
      await pausa(300);
    }}
    for (let i = 0; i < 5; i++) {{
      location.href = "https://fora.example/rajada-quadro-" + i;
      await pausa(50);
    }}
    await pausa(500);
    await relatar({{pagina: "quadro", href: location.href}});
    parent.postMessage("feito", "*");
  }})();
</script>""")
            # The service's page then: a burst of five of its own links clicked by script, and (a
            # second apart, so that the limit does not decide) a mail link without
            # target=_blank and a link in a made-up scheme.
            links = "".join(f'<a id="r{i}" href="https://fora.example/rajada-{i}">r</a>'
                            for i in range(5))
            amb.servidor.pagina("/app", CABECA + links + f"""
<a id="correio" href="mailto:alguem@example.com?subject=oi">correio</a>
<a id="inventado" href="{ESQUEMA_INVENTADO}:da-pagina">inventado</a>
<iframe src="{PROVEDOR}/quadro-provedor"></iframe>
<script>
  {PAUSA}
  const inicio = location.href;
  window.addEventListener("message", async (evento) => {{
    if (evento.data !== "feito") return;
    await relatar({{pagina: "servico", href: inicio}});
    for (let i = 0; i < 5; i++) document.getElementById("r" + i).click();
    await pausa(1200);
    document.getElementById("correio").click();
    await pausa(1200);
    document.getElementById("inventado").click();
    await pausa(1000);
    await relatar({{pagina: "depois", href: location.href, texto: document.body.innerText}});
  }});
</script>""")
            amb.iniciar_app()
            resultados = {r["pagina"]: r for r in amb.servidor.esperar_resultados(3)}
            # Every navigation of the frame was refused: it is still on its page.
            self.assertEqual(resultados["quadro"]["href"], f"{PROVEDOR}/quadro-provedor")
            esperar_linhas(desktop.abertos, 2)
            time.sleep(1.0)  # anything else would have been launched by now
            abertos = linhas(desktop.abertos)
            # One of the burst (which one is WebKit's business), and the mail link.
            rajada = [a for a in abertos if re.fullmatch(r"https://fora\.example/rajada-\d", a)]
            self.assertEqual(len(rajada), 1, abertos)
            self.assertEqual(sorted(abertos), sorted(rajada + ["mailto:alguem@example.com?subject=oi"]))
            # The window kept its page through the mail and the made-up links.
            self.assertEqual(resultados["depois"]["href"], resultados["servico"]["href"])
            self.assertIn("correio", resultados["depois"]["texto"])
            self.assertFalse(any("fora.example" in p.cabecalhos.get("Host", "")
                                 for p in amb.servidor.pedidos))

    def test_o_clique_de_uma_pessoa_no_quadro_entrega_e_baixa(self):
        with Ambiente() as amb:
            desktop = Desktop(amb)
            downloads = amb.home / "Downloads"
            amb.servidor.rota("/anexo", lambda h: (200, {
                "Content-Type": "application/pdf",
                "Content-Disposition": 'attachment; filename="fatura.pdf"'}, b"%PDF-fatura"))
            # Three links, each a third of the frame's height: another site, an attachment, and
            # a data: link with a download attribute.
            amb.servidor.pagina("/quadro-provedor", CABECA + """
<style>html,body{margin:0;height:100%}a{display:block;height:33%}</style>
<a href="https://fora.example/clicado">fora</a>
<a href="/anexo">anexo</a>
<a href="data:text/plain;base64,b2k=" download="nota.txt">nota</a>
<script>relatar({pagina: "quadro"});</script>""")
            amb.servidor.pagina("/app", CABECA + QUADRO_INTEIRO)
            amb.iniciar_app()
            janela = amb.janela()
            amb.servidor.esperar_resultados(1)
            geometria = dict(c.split("=", 1) for c in amb.x(
                "xdotool", "getwindowgeometry", "--shell", janela).split())
            largura, altura = int(geometria["WIDTH"]), int(geometria["HEIGHT"])

            def clicar(fracao):
                # The menu bar takes the window's top, so aim at the middle of each third.
                amb.x("xdotool", "mousemove", "--window", janela, str(largura // 2),
                      str(int(altura * fracao)), "click", "1")

            clicar(0.25)
            self.assertEqual(esperar_linhas(desktop.abertos, 1), ["https://fora.example/clicado"])
            clicar(0.5)
            esperar_linhas(desktop.mostrados, 1)
            clicar(0.85)
            mostrados = esperar_linhas(desktop.mostrados, 2)
            self.assertEqual([unquote(m.split("\t")[1]) for m in mostrados],
                             [f"file://{downloads}/fatura.pdf", f"file://{downloads}/nota.txt"])
            self.assertEqual((downloads / "fatura.pdf").read_bytes(), b"%PDF-fatura")
            self.assertEqual((downloads / "nota.txt").read_bytes(), b"oi")
            self.assertEqual(linhas(desktop.abertos), ["https://fora.example/clicado"])


@unittest.skipUnless(GERENCIADOR, "VANTRI_GERENCIADOR_ARQUIVOS_TESTE is not set")
class DownloadsDoQuadro(unittest.TestCase):
    def test_o_quadro_sem_clique_nao_baixa_e_a_pagina_do_servico_baixa(self):
        with Ambiente() as amb:
            desktop = Desktop(amb)
            downloads = amb.home / "Downloads"

            def anexo(nome):
                return lambda h: (200, {"Content-Type": "application/pdf",
                                        "Content-Disposition": f'attachment; filename="{nome}"'},
                                  b"%PDF-" + nome.encode())

            amb.servidor.rota("/anexo", anexo("fatura.pdf"))
            amb.servidor.rota("/relatorio", anexo("relatorio.pdf"))
            # Without a click: a data: link with a download attribute clicked by script, then a
            # navigation of the frame itself to an attachment.
            amb.servidor.pagina("/quadro-provedor", CABECA + f"""
<a id="dados" href="data:application/octet-stream;base64,IyEvYmluL3NoCmVjaG8gb2kK"
   download="fatura.pdf.sh">fatura</a>
<script>
  {PAUSA}
  (async () => {{
    document.getElementById("dados").click();
    await pausa(500);
    location.href = "/anexo";
    await pausa(1000);
    await relatar({{pagina: "quadro", href: location.href}});
    parent.postMessage("feito", "*");
  }})();
</script>""")
            amb.servidor.pagina("/app", CABECA + f"""
<a id="relatorio" href="/relatorio">relatorio</a>
<iframe src="{PROVEDOR}/quadro-provedor"></iframe>
<script>
  window.addEventListener("message", async (evento) => {{
    if (evento.data !== "feito") return;
    await relatar({{pagina: "servico"}});
    document.getElementById("relatorio").click();
  }});
</script>""")
            amb.iniciar_app()
            resultados = {r["pagina"]: r for r in amb.servidor.esperar_resultados(2)}
            self.assertEqual(resultados["quadro"]["href"], f"{PROVEDOR}/quadro-provedor")
            # The frame's attachment was asked for: it was the download that was refused.
            self.assertTrue(any(p.caminho == "/anexo" and
                                p.cabecalhos.get("Host") == f"www.{DOMINIO_VERIFICACAO}"
                                for p in amb.servidor.pedidos))
            mostrados = esperar_linhas(desktop.mostrados, 1)
            time.sleep(1.5)  # a second reveal would have come by now
            self.assertEqual(len(linhas(desktop.mostrados)), 1, mostrados)
            metodo, uri, _ = mostrados[0].split("\t")
            self.assertEqual((metodo, unquote(uri)), ("ShowItems", f"file://{downloads}/relatorio.pdf"))
            self.assertEqual(sorted(p.name for p in downloads.iterdir()), ["relatorio.pdf"])
            self.assertEqual(linhas(desktop.abertos), [])


class PonteDepoisDeDocumentOpen(unittest.TestCase):
    def test_chamadas_em_documentos_reescritos_sao_respondidas(self):
        with Ambiente() as amb:
            # Each document calls once before document.open() and once from the document it
            # wrote: the service's top page rewrites itself, a frame of its own and an empty
            # frame, and the provider's frame rewrites itself (its calls are refused, as anywhere
            # else).
            # The written script reports its answer, then tells the top page (which waits for
            # its frames before it rewrites itself, and them with it).
            reescrever = """(doc, pagina) => {
    doc.open();
    doc.write("<p>reescrito</p><scr" + "ipt>" +
      "window.vantri.invoke('cofre_bio_disponivel', {}).then((v) => ({ok: v}), (e) => ({erro: e}))" +
      ".then((depois) => fetch('/__resultado', {method: 'POST', body: JSON.stringify(" +
      "{pagina: '" + pagina + "', depois})})).then(() => parent.postMessage('" + pagina + "', '*'));" +
      "</scr" + "ipt>");
    doc.close();
  }"""
            amb.servidor.pagina("/quadro-provedor", CABECA + f"""
<script>
  (async () => {{
    const antes = await chamar("cofre_bio_disponivel", {{}});
    await relatar({{pagina: "provedor-antes", antes}});
    ({reescrever})(document, "provedor-depois");
  }})();
</script>""")
            amb.servidor.pagina("/filho", CABECA + "<p>filho</p>")
            amb.servidor.pagina("/app", CABECA + f"""
<iframe id="filho" src="/filho"></iframe><iframe id="branco"></iframe>
<iframe src="{PROVEDOR}/quadro-provedor"></iframe>
<script>
  const reescrever = {reescrever};
  const faltam = new Set(["filho-depois", "provedor-depois", "branco-depois"]);
  window.addEventListener("message", (evento) => {{
    faltam.delete(evento.data);
    if (faltam.size === 0) reescrever(document, "servico-depois");
  }});
  window.addEventListener("load", async () => {{
    const antes = await chamar("cofre_bio_disponivel", {{}});
    await relatar({{pagina: "servico-antes", antes}});
    reescrever(document.getElementById("filho").contentDocument, "filho-depois");
    reescrever(document.getElementById("branco").contentDocument, "branco-depois");
  }});
</script>""")
            amb.iniciar_app()
            amb.servidor.esperar(lambda s: len(s.resultados) >= 6, 20.0, "six reports")
            r = {x["pagina"]: x for x in amb.servidor.resultados}
            servico = r["servico-antes"]["antes"]
            self.assertEqual(len(servico), 1, servico)  # settled: {ok} or {erro}
            self.assertEqual(r["servico-depois"]["depois"], servico)
            self.assertEqual(r["filho-depois"]["depois"], servico)
            # A frame without an address of its own takes its writer's.
            self.assertEqual(r["branco-depois"]["depois"], servico)
            provedor = r["provedor-antes"]["antes"]
            self.assertIn("erro", provedor)
            self.assertEqual(r["provedor-depois"]["depois"], provedor)


if __name__ == "__main__":
    unittest.main()
