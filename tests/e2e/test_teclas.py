"""The real binary's keys: the page's own Ctrl shortcuts reach it, the window's stay the window's,
and the window carries the class its desktop entry names."""

import re
import time
import unittest

from ambiente import AQUI, Ambiente

ENTRADAS = sorted((AQUI.parent.parent / "packaging" / "linux").glob("*.desktop"))

PAGINA = """<!doctype html>
<html><head><meta charset="utf-8"><title>teclas</title><script src="/comum.js"></script></head>
<body style="margin:0">
<textarea id="t" style="position:fixed;inset:0;width:100%;height:100%"></textarea>
<script>
const t = document.getElementById("t");
const vistas = [];
t.addEventListener("keydown", (e) => {
  if (!e.ctrlKey || e.key === "Control") return;
  vistas.push(e.key);
  relatar({teclas: vistas});  // the whole list each time: reports may arrive out of order
});
t.focus();
relatar({pronta: true});
</script></body></html>"""


def teclas(amb):
    """The Ctrl keys the page saw, in order: its longest report."""
    return max((r["teclas"] for r in amb.servidor.resultados if "teclas" in r), key=len,
               default=[])


class Teclas(unittest.TestCase):
    def test_ctrl_h_e_ctrl_m_chegam_a_pagina_e_ctrl_w_fecha(self):
        with Ambiente() as amb:
            amb.servidor.pagina("/app", PAGINA)
            amb.iniciar_app()
            janela = amb.janela()
            amb.servidor.esperar(lambda s: any(r.get("pronta") for r in s.resultados), 30,
                                 "the page")

            # The window's class is the one its launcher names, so the desktop ties them.
            self.assertEqual(len(ENTRADAS), 1, ENTRADAS)
            entrada = ENTRADAS[0]
            classe = re.search(r"^StartupWMClass=(.*)$", entrada.read_text(), re.M)
            esperada = classe[1] if classe else entrada.stem
            self.assertEqual(esperada, entrada.stem)
            wm_class = amb.x("xprop", "-id", janela, "WM_CLASS")
            self.assertIn(f'"{esperada}"', wm_class)

            # A person's keys in the page's text field; Ctrl+B is the control that always came.
            amb.x("xdotool", "mousemove", "--window", janela, "200", "200", "click", "1")
            amb.x("xdotool", "key", "--clearmodifiers", "ctrl+h", "ctrl+m", "ctrl+b")
            amb.servidor.esperar(lambda s: "b" in teclas(amb), 30, "Ctrl+B in the page")
            self.assertEqual(teclas(amb), ["h", "m", "b"])
            self.assertIsNone(amb.app.poll())
            self.assertTrue(amb.x("xdotool", "search", "--onlyvisible", "--name", "^Vantri$"))

            # The window's own shortcut still works: Ctrl+W closes the only window and the
            # program ends.
            amb.x("xdotool", "key", "--clearmodifiers", "ctrl+w")
            fim = time.monotonic() + 20
            while amb.app.poll() is None and time.monotonic() < fim:
                time.sleep(0.1)
            self.assertEqual(amb.app.poll(), 0, amb.log_app())
            self.assertNotIn("w", teclas(amb))


if __name__ == "__main__":
    unittest.main()
