"""The real binary: its window, its user agent, and the page bridge behind the command gate."""

import re
import unittest

from ambiente import DOMINIO_SERVICO, Ambiente

AGENTE_USUARIO = ("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
                  "(KHTML, like Gecko) Version/17.0 Safari/605.1.15 VantriDesktop/0.3.0")


class Janela(unittest.TestCase):
    def test_janela_abre_na_pagina_inicial_com_o_agente_do_programa(self):
        with Ambiente() as amb:
            amb.servidor.pagina_inicial = "ponte.html"
            amb.iniciar_app()
            janela = amb.janela()
            resultados = amb.servidor.esperar_resultados(3)

            # The page's viewport is the window's inner size; the menu bar sits above it.
            topo = next(r for r in resultados if r["pagina"] == "ponte")
            self.assertEqual(topo["tamanho"], [1100, 780])
            dicas = amb.x("xprop", "-id", janela, "WM_NORMAL_HINTS")
            minimo = re.search(r"minimum size: (\d+) by (\d+)", dicas)
            self.assertIsNotNone(minimo, dicas)
            barra = int(amb.x("xdotool", "getwindowgeometry", janela).split("x")[-1]) - 780
            self.assertEqual((int(minimo[1]), int(minimo[2]) - barra), (380, 560), dicas)

            # The update check (the updater's own request) runs beside the webview's requests.
            da_janela = [p for p in amb.servidor.pedidos if not p.caminho.startswith("/desktop/")]
            self.assertEqual(da_janela[0].caminho, "/app?src=desktop")
            self.assertEqual(da_janela[0].cabecalhos.get("Host"), DOMINIO_SERVICO)
            agentes = {p.cabecalhos.get("User-Agent") for p in da_janela}
            self.assertEqual(agentes, {AGENTE_USUARIO})


class Ponte(unittest.TestCase):
    def test_o_portao_admite_so_as_paginas_do_servico(self):
        with Ambiente() as amb:
            amb.servidor.pagina_inicial = "ponte.html"
            amb.iniciar_app()
            resultados = {(r["pagina"], r.get("origem")): r for r in amb.servidor.esperar_resultados(3)}

            topo = resultados[("ponte", None)]
            self.assertEqual(topo["disponivel"]["ok"].keys(), {"disponivel", "motivo"})
            self.assertIn("not allowed", topo["nao_admitido"]["erro"])
            # A name the command table does not hold never gets past the gate.
            self.assertIn("not allowed", topo["inexistente"]["erro"])

            sub = resultados[("quadro", f"https://a.b.{DOMINIO_SERVICO}")]
            self.assertIn("ok", sub)
            provedor = next(r for (p, o), r in resultados.items() if p == "quadro" and o != sub["origem"])
            self.assertIn("not allowed", provedor["erro"])

    def test_pagina_do_servico_em_http_e_recusada(self):
        with Ambiente() as amb:
            amb.servidor.pagina("/app", '<script>location.href="http://%s/http.html"</script>'
                                % DOMINIO_SERVICO)
            amb.iniciar_app()
            r = amb.servidor.esperar_resultados(1)[0]
            self.assertEqual(r["origem"], f"http://{DOMINIO_SERVICO}")
            self.assertIn("not allowed", r["erro"])

    def test_entrada_ruim_e_recusada_e_a_ponte_continua(self):
        with Ambiente() as amb:
            amb.servidor.pagina_inicial = "entrada-ruim.html"
            amb.iniciar_app()
            r = amb.servidor.esperar_resultados(1, tempo=60)[0]
            for caso in ("grande", "profundo", "funcao", "binario", "sem_nome"):
                with self.subTest(caso=caso):
                    self.assertIn("erro", r[caso], r[caso])
            self.assertIn("ok", r["depois"])
            self.assertIsNone(amb.app.poll())


class Partida(unittest.TestCase):
    def test_sem_tela_o_programa_diz_por_que_e_sai_com_101(self):
        with Ambiente() as amb:
            env = dict(amb.env)
            del env["DISPLAY"]
            amb.env = env
            app = amb.iniciar_app()
            self.assertEqual(app.wait(30), 101)
            self.assertTrue(re.match(r"erro ao subir o Vantri: .+", amb.log_app()), amb.log_app())


if __name__ == "__main__":
    unittest.main()
