// Helpers for the test service's pages: call the program's bridge and report to the test.
function relatar(obj) {
  return fetch("/__resultado", { method: "POST", body: JSON.stringify(obj) });
}
async function chamar(comando, carga) {
  if (!window.vantri || typeof window.vantri.invoke !== "function") {
    return { sem_ponte: true };
  }
  try {
    return { ok: await window.vantri.invoke(comando, carga) };
  } catch (e) {
    return { erro: e instanceof Error ? "Error: " + e.message : e };
  }
}
