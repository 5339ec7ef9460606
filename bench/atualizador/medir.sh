#!/usr/bin/env bash
# Measures the updater: signature verification beside `minisign -V` on the same 200 MB file
# (throughput, best of 3), and the peak memory of a whole update (check, download, verify,
# install) of 20 MB and 500 MB releases served over https from 127.0.0.1. Peak RSS counts the pages
# of the ~45 shared libraries the process maps (libsoup, GnuTLS, libarchive, ...), about 10 MB
# before any work; "anonymous" is the heap and stacks the work itself holds.
# Usage: bench/atualizador/medir.sh [BUILD_DIR]   (default build/default)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$raiz/build/default}
programa=$build/bench/atualizador/medir_atualizador
[ -x "$programa" ] || { echo "build medir_atualizador first" >&2; exit 1; }
dir=$(mktemp -d)
servidor_pid=
trap '[ -n "$servidor_pid" ] && kill "$servidor_pid" 2>/dev/null; rm -rf "$dir"' EXIT
cd "$dir"

minisign -G -W -p chave.pub -s chave.sec >/dev/null
base64 -w0 chave.pub > chave.pub.b64

melhor() { sort -n | head -n1; }

echo "== verification, 200 MB =="
head -c $((200 * 1024 * 1024)) /dev/urandom > grande
minisign -S -s chave.sec -m grande -x grande.minisig >/dev/null
cat grande > /dev/null  # warm the page cache for both
nosso=$(for i in 1 2 3; do "$programa" verificar grande grande.minisig chave.pub 2>/dev/null; done | melhor)
deles=$(for i in 1 2 3; do
  /usr/bin/time -f %e minisign -Vq -p chave.pub -m grande -x grande.minisig 2>&1 >/dev/null | tail -n1
done | melhor)
nosso_rss=$(/usr/bin/time -f %M "$programa" verificar grande grande.minisig chave.pub 2>&1 >/dev/null | tail -n1)
nosso_anon=$("$programa" verificar grande grande.minisig chave.pub 2>&1 >/dev/null | awk '/^anon/ {print $2}')
deles_rss=$(/usr/bin/time -f %M minisign -Vq -p chave.pub -m grande -x grande.minisig 2>&1 >/dev/null | tail -n1)
awk -v n="$nosso" -v d="$deles" -v nr="$nosso_rss" -v dr="$deles_rss" -v na="$nosso_anon" 'BEGIN {
  printf "ours:       %.3f s  %.0f MB/s  peak RSS %d KiB (anonymous %d KiB)\n", n, 200 / n, nr, na
  printf "minisign:   %.3f s  %.0f MB/s  peak RSS %d KiB\n", d, 200 / d, dr
  printf "ratio:      %.2fx minisign throughput (goal >= 0.9x; minisign -V times are 10 ms grained)\n", d / n
}'
rm -f grande grande.minisig

echo "== whole update, peak memory =="
mkdir -p ca www
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=Bench CA' \
  -days 1 -keyout ca/ca.key -out ca/ca.pem -addext basicConstraints=critical,CA:TRUE \
  -addext keyUsage=critical,keyCertSign >/dev/null 2>&1
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=127.0.0.1' \
  -keyout ca/srv.key -out ca/srv.csr >/dev/null 2>&1
printf 'subjectAltName=IP:127.0.0.1\n' > ca/ext.cnf
openssl x509 -req -days 1 -in ca/srv.csr -CA ca/ca.pem -CAkey ca/ca.key -CAcreateserial \
  -out ca/srv.pem -extfile ca/ext.cnf >/dev/null 2>&1
python3 "$raiz/tests/atualizador/servidor.py" "$dir/www" ca/srv.pem ca/srv.key porta log &
servidor_pid=$!
while [ ! -s porta ]; do sleep 0.05; done
base="https://127.0.0.1:$(cat porta)"

for mb in 20 500; do
  rm -rf conteudo instalado && mkdir -p conteudo/bin conteudo/share/vantri instalado/vantri/bin \
    instalado/vantri/share/vantri
  echo new > conteudo/bin/vantri && echo b > conteudo/share/vantri/bundle
  echo old > instalado/vantri/bin/vantri && echo b > instalado/vantri/share/vantri/bundle
  head -c $((mb * 1024 * 1024)) /dev/urandom > conteudo/bin/dados
  tar -C conteudo -cf www/lancamento.tar.gz --use-compress-program='gzip -1' .
  minisign -S -s chave.sec -m www/lancamento.tar.gz -x lancamento.minisig >/dev/null
  sig=$(base64 -w0 lancamento.minisig)
  printf '{"/u": {"corpo": "{\\"version\\": \\"1.0.0\\", \\"url\\": \\"%s/lancamento.tar.gz\\", \\"signature\\": \\"%s\\"}"}, "/lancamento.tar.gz": {"arquivo": "lancamento.tar.gz"}}' \
    "$base" "$sig" > www/rotas.json
  saida=$(/usr/bin/time -f 'rss %M' "$programa" atualizar "$base/u" ca/ca.pem chave.pub instalado/vantri 2>&1)
  segundos=$(echo "$saida" | grep -E '^[0-9.]+$' | head -n1)
  rss=$(echo "$saida" | awk '/^rss/ {print $2}')
  anon=$(echo "$saida" | awk '/^anon/ {print $2}')
  cmp -s conteudo/bin/dados instalado/vantri/bin/dados || { echo "install of $mb MB failed: $saida"; exit 1; }
  echo "$mb MB release: ${segundos} s, peak RSS $rss KiB (goal < 16384 KiB), anonymous $anon KiB"
done
