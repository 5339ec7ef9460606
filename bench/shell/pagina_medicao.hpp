// The page both benchmark programs load, and its measurements. The page reports by setting its
// title to "resultado:" followed by JSON, which either program reads from the webview.
#pragma once

#include <string>

namespace vantri::bench {

// mode "carga": an ordinary page. Mode "ponte": 4,000 sequential round trips, then 1,000 concurrent
// calls; `chamar(i)` is the page-side expression that returns a promise for call i.
inline std::string pagina_medicao(const std::string& modo, const std::string& chamar) {
  if (modo == "carga") {
    return "<!doctype html><html><head><meta charset='utf-8'><title>carga</title></head><body>"
           "<h1>Vantri</h1><p>" +
           std::string(2000, 'x') + "</p></body></html>";
  }
  return "<!doctype html><html><head><meta charset='utf-8'></head><body><script>\n"
         "const chamar = (i) => " +
         chamar +
         ";\n"
         R"JS(
(async () => {
  for (let i = 0; i < 50; i++) await chamar(i);  // warm-up
  // performance.now() is coarse here: time batches of 100 sequential calls, per call.
  const tempos = [];
  for (let lote = 0; lote < 40; lote++) {
    const t0 = performance.now();
    for (let i = 0; i < 100; i++) await chamar(i);
    tempos.push((performance.now() - t0) / 100);
  }
  tempos.sort((a, b) => a - b);
  const t0 = performance.now();
  const respostas = await Promise.allSettled(Array.from({length: 1000}, (_, i) => chamar(i)));
  const total = performance.now() - t0;
  const certas = respostas.filter((r, i) => r.status === 'fulfilled' && r.value && r.value.i === i);
  document.title = 'resultado:' + JSON.stringify({
    p50: tempos[20], p95: tempos[38], concorrentes_ms: total,
    concorrentes_certas: certas.length, concorrentes_total: respostas.length});
})();
</script></body></html>)JS";
}

}  // namespace vantri::bench
