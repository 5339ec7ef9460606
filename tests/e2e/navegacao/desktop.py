"""The test's desktop for the navigation scenarios: a default handler that records what it was
given, and a stand-in file manager on the private bus.

The handler is a script behind a desktop entry under the test's XDG_DATA_HOME, made the default
for web, mail and phone addresses, for ssh and smb, for a made-up scheme and for folders by the
test's mimeapps.list; it appends each argument to a file. The file manager owns
org.freedesktop.FileManager1 and records every ShowItems call.
"""

import os
import subprocess
import time

GERENCIADOR = os.environ.get("VANTRI_GERENCIADOR_ARQUIVOS_TESTE")

CABECA = '<!doctype html><meta charset="utf-8"><script src="/comum.js"></script>'

ESQUEMA_INVENTADO = "vantri-teste-inventado"
TIPOS = tuple(f"x-scheme-handler/{e}" for e in (
    "http", "https", "mailto", "tel", "ssh", "smb", ESQUEMA_INVENTADO)) + ("inode/directory",)


def linhas(arquivo):
    return arquivo.read_text().splitlines() if arquivo.exists() else []


def esperar_linhas(arquivo, quantas, tempo=20.0):
    fim = time.monotonic() + tempo
    while time.monotonic() < fim:
        if len(linhas(arquivo)) >= quantas:
            return linhas(arquivo)
        time.sleep(0.1)
    raise AssertionError(f"{arquivo.name}: esperava {quantas} linha(s), vi {linhas(arquivo)}")


class Desktop:
    """The test's default handler and file manager, set up inside an Ambiente."""

    def __init__(self, amb, com_gerenciador=True):
        self.abertos = amb.dir / "abridor.log"
        self.mostrados = amb.dir / "gerenciador.log"
        script = amb.dir / "abridor"
        script.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{self.abertos}'\n")
        script.chmod(0o755)
        aplicacoes = amb.home / ".local/share/applications"
        aplicacoes.mkdir(parents=True, exist_ok=True)
        (aplicacoes / "vantri-abridor-teste.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Abridor de teste\n"
            f"Exec={script} %u\nNoDisplay=true\nMimeType={';'.join(TIPOS)};\n")
        (amb.home / ".config/mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(
                f"{tipo}=vantri-abridor-teste.desktop\n" for tipo in TIPOS))
        if com_gerenciador:
            p = subprocess.Popen([GERENCIADOR, str(self.mostrados)], env=amb.env,
                                 stdout=subprocess.PIPE, text=True)
            amb.processos.append(p)
            if p.stdout.readline().strip() != "pronto":
                raise RuntimeError("the test file manager did not start")
