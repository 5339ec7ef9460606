"""The biometric vault from the service's page, in the real binary, with the real gnome-keyring and
the real fprintd on libfprint's virtual reader: register, unlock, fingers changed, erase, cancel."""

import base64
import subprocess
import time
import unittest
from urllib.parse import parse_qs, urlsplit

from ambiente import Ambiente
from servicos_cofre import ServicosCofre

DEDO, DIGITAL = "right-index-finger", "digital-1"
OUTRO_DEDO, OUTRA_DIGITAL = "left-index-finger", "digital-2"
BASE64URL = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")


def decodificar(texto):
    return base64.urlsafe_b64decode(texto + "=" * (-len(texto) % 4))


class Sinais:
    """Go-aheads the test gives a page that waits on /__sinal?nome=..."""

    def __init__(self, servidor):
        self.dados = set()
        servidor.rota("/__sinal", self._responder)

    def _responder(self, h):
        nome = parse_qs(urlsplit(h.path).query).get("nome", [""])[0]
        return (200 if nome in self.dados else 202), {"Cache-Control": "no-store"}, b""

    def dar(self, nome):
        self.dados.add(nome)


def fase(amb, nome, tempo=60.0):
    amb.servidor.esperar(lambda s: any(r.get("fase") == nome for r in s.resultados), tempo,
                         f"the page's {nome!r} step")
    return next(r for r in amb.servidor.resultados if r.get("fase") == nome)


def arquivos_estado(amb, cred_id):
    return list(amb.home.rglob(f"{cred_id}.estado"))


def cancelar_prompt(amb, principal):
    """Cancels the open prompt as a person would: its cancel button, at the window's bottom right."""
    fim = time.monotonic() + 20
    while time.monotonic() < fim:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vantri$"],
                           env=amb.env, capture_output=True, text=True)
        outras = [j for j in r.stdout.split() if j != principal]
        if outras:
            break
        time.sleep(0.1)
    else:
        raise AssertionError(f"no prompt window: {amb.log_app()}")
    dialogo = outras[0]
    geometria = dict(c.split("=", 1) for c in amb.x("xdotool", "getwindowgeometry", "--shell",
                                                    dialogo).split())
    amb.x("xdotool", "mousemove", "--window", dialogo, str(int(geometria["WIDTH"]) - 30),
          str(int(geometria["HEIGHT"]) - 30), "click", "1")


def arquivos_com(amb, *trechos):
    """The files under the test's folder (the program's log, HOME, the services' files) that hold
    any of the byte strings."""
    def conteudo(f):
        try:
            return f.read_bytes() if f.is_file() and not f.is_symlink() else b""
        except FileNotFoundError:  # a cache file removed meanwhile
            return b""
    return [str(f) for f in amb.dir.rglob("*") if any(t in conteudo(f) for t in trechos)]


class Cofre(unittest.TestCase):
    def test_registrar_desbloquear_dedos_mudaram_e_apagar(self):
        with Ambiente() as amb, ServicosCofre(amb) as srv:
            srv.cadastrar(DEDO, DIGITAL)
            srv.apresentar(depois=DIGITAL)
            sinais = Sinais(amb.servidor)
            amb.servidor.pagina_inicial = "cofre.html"
            amb.iniciar_app(env_extra=srv.env_app)

            r = fase(amb, "registro")
            self.assertEqual(r["disponivel"], {"ok": {"disponivel": True, "motivo": "ok"}})
            registro, registro2 = r["registro"]["ok"], r["registro2"]["ok"]
            for reg in (registro, registro2):
                self.assertEqual(list(reg), ["credId", "segredo"])
                self.assertEqual((len(reg["credId"]), len(reg["segredo"])), (22, 43), reg)
                self.assertLessEqual(set(reg["credId"] + reg["segredo"]), BASE64URL, reg)
            self.assertNotEqual(registro["credId"], registro2["credId"])
            self.assertNotEqual(registro["segredo"], registro2["segredo"])
            self.assertEqual(r["desbloqueio"], {"ok": {"segredo": registro["segredo"]}})
            # One verification per prompt, each answered by the enrolled finger.
            self.assertEqual(srv.verificacoes, 3)

            # The keyring holds exactly the 32 bytes the page received, one item per credential.
            for reg in (registro, registro2):
                self.assertEqual(list(srv.itens_cofre(reg["credId"]).values()),
                                 [decodificar(reg["segredo"])])
                self.assertEqual(len(arquivos_estado(amb, reg["credId"])), 1)
                # Only the keyring keeps the secret: not the log, nor a file in the clear.
                self.assertEqual(arquivos_com(amb, reg["segredo"].encode(),
                                              decodificar(reg["segredo"])), [])

            # A finger that is not enrolled never opens the vault, however often it is tried, and
            # leaves the credential as it was.
            srv.apresentar(depois="digital-de-outra-pessoa")
            sinais.dar("dedo-errado")
            e = fase(amb, "dedo_errado")
            self.assertEqual(e["desbloqueio"], {"erro": {"code": "erro", "message": "erro"}})
            self.assertGreater(srv.verificacoes, 3)
            self.assertEqual(list(srv.itens_cofre(registro["credId"]).values()),
                             [decodificar(registro["segredo"])])

            verificacoes = srv.verificacoes
            srv.apresentar(depois=DIGITAL)
            srv.cadastrar(OUTRO_DEDO, OUTRA_DIGITAL)
            sinais.dar("dedo-novo")
            d = fase(amb, "depois")
            self.assertEqual(d["mudou"], {"ok": {"motivo": "biometria_mudou", "segredo": None}})
            self.assertEqual(d["de_novo"], {"ok": {"motivo": "ausente", "segredo": None}})
            self.assertEqual(srv.verificacoes, verificacoes,
                             "the changed fingers are seen before any prompt")
            self.assertEqual(srv.itens_cofre(registro["credId"]), {})
            self.assertEqual(arquivos_estado(amb, registro["credId"]), [])

            self.assertEqual((d["apagar"], d["apagar_de_novo"]), ({"ok": {}}, {"ok": {}}))
            self.assertEqual(d["apagado"], {"ok": {"motivo": "ausente", "segredo": None}})
            self.assertEqual(srv.itens_cofre(), {})
            self.assertEqual(arquivos_estado(amb, registro2["credId"]), [])

    def test_sem_dedo_prompts_cancelados_e_chaveiro_trancado(self):
        with Ambiente() as amb, ServicosCofre(amb) as srv:
            sinais = Sinais(amb.servidor)
            amb.servidor.pagina_inicial = "cofre-cancelar.html"
            amb.iniciar_app(env_extra=srv.env_app)
            principal = amb.janela()

            a = fase(amb, "sem_dedo")
            self.assertEqual(a["disponivel"], {"ok": {"disponivel": False, "motivo": "sem_cadastro"}})
            self.assertEqual(a["registro"], {"erro": {"code": "erro", "message": "sem biometria"}})

            srv.cadastrar(DEDO, DIGITAL)
            sinais.dar("cadastrado")
            srv.esperar_verificacao(1)
            cancelar_prompt(amb, principal)
            b = fase(amb, "registro_cancelado")
            self.assertEqual(b["registro"], {"erro": {"code": "cancelado", "message": "cancelado"}})
            self.assertEqual(srv.itens_cofre(), {}, "a cancelled registration stores nothing")
            self.assertEqual(list(amb.home.rglob("*.estado")), [])

            srv.apresentar(DIGITAL, None)  # the registration's finger; none for the unlock
            sinais.dar("registrar")
            srv.esperar_verificacao(3)
            cancelar_prompt(amb, principal)
            c = fase(amb, "desbloqueio_cancelado")
            registro = c["registro"]["ok"]
            self.assertEqual(c["desbloqueio"], {"erro": {"code": "cancelado", "message": "cancelado"}})

            # The credential survives a cancelled unlock.
            srv.apresentar(depois=DIGITAL)
            sinais.dar("de-novo")
            d = fase(amb, "desbloqueio")
            self.assertEqual(d["desbloqueio"], {"ok": {"segredo": registro["segredo"]}})

            # A locked keyring refuses the read but never costs the credential.
            srv.trancar_chaveiro()
            sinais.dar("trancado")
            e = fase(amb, "chaveiro_trancado")
            self.assertEqual(e["desbloqueio"]["erro"]["code"], "erro", e)
            self.assertTrue(srv.existe_item(registro["credId"]))
            srv.destrancar_chaveiro()
            sinais.dar("destrancado")
            f = fase(amb, "chaveiro_destrancado")
            self.assertEqual(f["desbloqueio"], {"ok": {"segredo": registro["segredo"]}})

            # A keyring that is not running, or stops answering, says nothing about the item: the
            # page gets the error of a failed read, nothing is erased, and once the keyring is back
            # the same secret comes out.
            casos = (("parado", srv.parar_chaveiro, "de_volta", srv.iniciar_chaveiro, -25291),
                     ("suspenso", srv.pausar_chaveiro, "retomado", srv.retomar_chaveiro, -2070))
            for fora, derrubar, volta, reerguer, status in casos:
                with self.subTest(fora):
                    derrubar()
                    sinais.dar(fora)
                    g = fase(amb, "chaveiro_" + fora)
                    reerguer()
                    self.assertEqual(g["desbloqueio"], {"erro": {
                        "code": "erro", "message": f"não consegui ler o segredo ({status})"}})
                    self.assertEqual(len(arquivos_estado(amb, registro["credId"])), 1)
                    self.assertTrue(srv.existe_item(registro["credId"]))
                    sinais.dar(volta)
                    h = fase(amb, "chaveiro_" + volta)
                    self.assertEqual(h["desbloqueio"], {"ok": {"segredo": registro["segredo"]}})


class SemLeitor(unittest.TestCase):
    def test_sem_leitor_nada_e_oferecido(self):
        with Ambiente() as amb, ServicosCofre(amb, com_leitor=False) as srv:
            amb.servidor.pagina_inicial = "cofre-sem-leitor.html"
            amb.iniciar_app(env_extra=srv.env_app)
            r = fase(amb, "sem_leitor")
            self.assertEqual(r["disponivel"], {"ok": {"disponivel": False, "motivo": "sem_hardware"}})
            self.assertEqual(r["registro"], {"erro": {"code": "erro", "message": "sem biometria"}})
            self.assertEqual(r["desbloqueio"], {"ok": {"motivo": "ausente", "segredo": None}})
            self.assertEqual(r["apagar"], {"ok": {}})
            self.assertEqual(srv.itens_cofre(), {})


if __name__ == "__main__":
    unittest.main()
