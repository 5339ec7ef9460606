// Shared by the vault's test pages: the prompt's texts, and waiting for the test's go-ahead.
function textos(extra) {
  return { args: { titulo: "Vault", subtitulo: "Abrir o Vault", cancelar: "Agora não", ...extra } };
}
async function sinal(nome) {
  for (;;) {
    const r = await fetch("/__sinal?nome=" + encodeURIComponent(nome), { cache: "no-store" });
    if (r.status === 200) return;
    await new Promise((ok) => setTimeout(ok, 100));
  }
}
