#!/usr/bin/env bash
# medir.sh [BUILD_DIR] [RUNS]: the shell against a bare GTK 4 + WebKitGTK window, side by side in
# one run on a private Xvfb display and session bus: start to first finished load, bridge round trip
# (p50/p95) against a raw script-message round trip, and 1,000 concurrent calls, each answered once.
# Then the real program as a user runs it (rss_programa.py, root: a private mount namespace puts the
# test service on the service's domain): the UI process's RSS 5 s after start, its update check
# answered by the test service, against the bare window on the same page, alternated in one run.
# VANTRI_ANTES=/path/to/another/vantri adds that binary as a third side (a build to compare with).
# Prints medians and the ratios against the goals.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build/default}
runs=${2:-7}
build=$(cd "$build" && pwd)
shell_bin=$build/bench/shell/vantri_bench_shell_medido
puro_bin=$build/bench/shell/vantri_bench_webkit_puro
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null; rm -rf "$work"' EXIT

cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$work</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
exec 3<> >(:)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
read -r -t 20 display <&3
export DISPLAY=:$display
eval "$(dbus-daemon --config-file="$work/bus.conf" --fork --print-address=1 --print-pid=1 |
  { read -r a; read -r p; echo "export DBUS_SESSION_BUS_ADDRESS=$a; bus_pid=$p"; })"
export GTK_A11Y=none NO_AT_BRIDGE=1 HOME=$work/home XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME"
printf '<!doctype html><html><head><meta charset="utf-8"><title>carga</title></head><body><h1>Vantri</h1><p>%s</p></body></html>' \
  "$(head -c 2000 /dev/zero | tr '\0' x)" >"$work/pagina.html"

for i in $(seq "$runs"); do
  # Alternate the order so that neither side always runs on a warmer cache.
  if (( i % 2 )); then ordem="shell puro"; else ordem="puro shell"; fi
  for lado in $ordem; do
    bin=$shell_bin; [ "$lado" = puro ] && bin=$puro_bin
    echo "$lado carga $(timeout 60 "$bin" carga "file://$work/pagina.html" 2>/dev/null | tail -1)" >>"$work/resultados"
    echo "$lado ponte $(timeout 120 "$bin" ponte 2>/dev/null | tail -1)" >>"$work/resultados"
  done
done

python3 - "$work/resultados" <<'PY'
import json, statistics, sys
dados = {}
for linha in open(sys.argv[1]):
    lado, modo, texto = linha.split(" ", 2)
    dados.setdefault((lado, modo), []).append(json.loads(texto))
def med(lado, modo, chave):
    return statistics.median(d[chave] for d in dados[(lado, modo)])
carga = (med("shell", "carga", "carga_ms"), med("puro", "carga", "carga_ms"))
p50 = (med("shell", "ponte", "p50"), med("puro", "ponte", "p50"))
p95 = (med("shell", "ponte", "p95"), med("puro", "ponte", "p95"))
conc = (med("shell", "ponte", "concorrentes_ms"), med("puro", "ponte", "concorrentes_ms"))
certas = min(d["concorrentes_certas"] for d in dados[("shell", "ponte")])
print(f"runs per side: {len(dados[('shell', 'carga')])}")
print(f"start to first load: shell {carga[0]:.0f} ms, bare {carga[1]:.0f} ms, ratio {carga[0]/carga[1]:.2f} (goal <= 1.10)")
print(f"round trip p50:      shell {p50[0]:.3f} ms, raw {p50[1]:.3f} ms, ratio {p50[0]/p50[1]:.2f} (goal <= 1.30)")
print(f"round trip p95:      shell {p95[0]:.3f} ms, raw {p95[1]:.3f} ms")
print(f"1,000 concurrent:    shell {conc[0]:.0f} ms, raw {conc[1]:.0f} ms; answered correctly in every run: {certas}/1000")
PY

if [ "$(id -u)" -ne 0 ]; then
  echo "program RSS: skipped (needs root for its private mount namespace)"
  exit 0
fi
lados=("bare=$puro_bin janela {URL}" "vantri=$build/src/vantri")
[ -n "${VANTRI_ANTES:-}" ] && lados+=("before=$VANTRI_ANTES")
rss_runs=${RSS_RUNS:-5}
DISPLAY= DBUS_SESSION_BUS_ADDRESS= unshare -m --propagation private \
  python3 "$raiz/bench/shell/rss_programa.py" "$rss_runs" "${lados[@]}" 2>"$work/rss.log" ||
  { cat "$work/rss.log" >&2; exit 1; }
echo "(goal: vantri within 8 MB of bare with the update check running)"
