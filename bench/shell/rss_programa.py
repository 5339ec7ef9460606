"""The program's UI-process memory as a user runs it, against a bare GTK 4 + WebKitGTK window.

Run by medir.sh under `unshare -m` (root): the end-to-end environment (tests/e2e/ambiente.py) puts
the test service on the service's own domain over https, the real `vantri` starts with its update
check answered by that service (204, nothing new), the bare window opens the same start page, and
each side's resident memory (Rss of /proc/PID/smaps_rollup, the UI process alone: WebKit's web and
network processes are not counted) is read 5 s after start. Sides alternate order run by run. The
session is a GNOME one (XDG_CURRENT_DESKTOP) with the desktop's default proxy settings.

Usage: rss_programa.py RUNS NAME=COMMAND... (each COMMAND is a binary and its arguments, split on
spaces; "{URL}" becomes the start page's address). The first side is the reference the others are
compared with. Prints one JSON line per sample on stderr and the medians on stdout.
"""

import json
import os
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from ambiente import DOMINIO_SERVICO, Ambiente  # noqa: E402

ESPERA_S = 5.0
CAMINHO_VERIFICACAO = "/desktop/atualizacao/linux/x86_64/"


def rss_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for linha in f:
            if linha.startswith("Rss:"):
                return int(linha.split()[1])
    raise RuntimeError("no Rss line")


def amostra(amb, comando):
    """Starts `comando`, reads its RSS after ESPERA_S, ends it; (RSS KiB, update checks seen)."""
    antes = sum(1 for p in amb.servidor.pedidos if p.caminho.startswith(CAMINHO_VERIFICACAO))
    processo = subprocess.Popen(comando, env=amb.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        time.sleep(ESPERA_S)
        if processo.poll() is not None:
            raise RuntimeError(f"{comando[0]} ended early with {processo.returncode}")
        rss = rss_kib(processo.pid)
    finally:
        try:
            os.killpg(processo.pid, signal.SIGTERM)
            processo.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(processo.pid, signal.SIGKILL)
            processo.wait()
        except ProcessLookupError:
            pass
    depois = sum(1 for p in amb.servidor.pedidos if p.caminho.startswith(CAMINHO_VERIFICACAO))
    return rss, depois - antes


def main():
    execucoes = int(sys.argv[1])
    lados = [a.split("=", 1) for a in sys.argv[2:]]
    url = f"https://{DOMINIO_SERVICO}/app?src=desktop"
    medidas = {nome: [] for nome, _ in lados}
    verificacoes = {nome: [] for nome, _ in lados}
    with Ambiente() as amb:
        # A GNOME session, Debian's default desktop: GIO reads the proxy settings through its
        # GSettings resolver there (elsewhere it loads libproxy, about 0.4 MB more in the program).
        amb.env["XDG_CURRENT_DESKTOP"] = "GNOME"
        amb.servidor.rota(CAMINHO_VERIFICACAO + "0.3.0", lambda h: (204, {}, b""))
        # One run that counts for nothing first: the first program in a fresh home builds the
        # font and shader caches, and that costs its process tens of MB of heap.
        amostra(amb, lados[0][1].replace("{URL}", url).split())
        for i in range(execucoes):
            ordem = lados[i % len(lados):] + lados[:i % len(lados)]  # each side leads in turn
            for nome, comando in ordem:
                rss, vistas = amostra(amb, comando.replace("{URL}", url).split())
                medidas[nome].append(rss)
                verificacoes[nome].append(vistas)
                print(json.dumps({"lado": nome, "rss_kib": rss, "verificacoes": vistas}),
                      file=sys.stderr, flush=True)
    referencia = lados[0][0]
    base = statistics.median(medidas[referencia]) / 1024
    print(f"UI-process RSS {ESPERA_S:.0f} s after start, medians of {execucoes} alternated runs:")
    for nome, _ in lados:
        m = statistics.median(medidas[nome]) / 1024
        extra = "" if nome == referencia else f", {m - base:+.1f} MB over {referencia}"
        checou = f", update checks per run {verificacoes[nome]}" if any(verificacoes[nome]) else ""
        print(f"  {nome:10s} {m:6.1f} MB{extra}{checou}")


if __name__ == "__main__":
    main()
