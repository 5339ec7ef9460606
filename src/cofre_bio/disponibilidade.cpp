// The two short operations: whether biometrics can be used now, and erasing a credential.
#include "cofre_bio/credencial.hpp"
#include "cofre_bio/operacoes.hpp"
#include "cofre_bio/touch_id.hpp"

namespace vantri::cofre_bio {

namespace biometria = plataforma::biometria;

namespace {
// Shared answer shape for every branch of the availability query; `motivo` is "ok" only on the
// branch where `disponivel` is true.
Json resposta_disponivel(bool disponivel, std::string_view motivo) {
  Json resposta = Json::object();
  resposta["disponivel"] = disponivel;
  resposta["motivo"] = std::string(motivo);
  return resposta;
}
}  // namespace

// Takes a bare context straight from the port, with no request texts set on it, since only the
// check runs and no prompt is shown.
Desfecho consultar_disponibilidade(ServicosCofre& servicos) {
  auto contexto = servicos.biometria->novo_contexto();
  if (!contexto) return std::unexpected(falha_interna());
  auto disponivel = verificar_disponibilidade(*contexto);
  if (disponivel) return resposta_disponivel(true, "ok");
  // Passcode-not-set and no-enrolled-fingers both become "sem_cadastro"; every other code becomes
  // "sem_hardware", including 0 when the framework gave no error object.
  switch (disponivel.error()) {
    case biometria::kErroSenhaNaoDefinida:
    case biometria::kErroBiometriaNaoCadastrada:
      return resposta_disponivel(false, "sem_cadastro");
    case biometria::kErroBiometriaBloqueada:
      return resposta_disponivel(false, "bloqueado");
    default:
      return resposta_disponivel(false, "sem_hardware");
  }
}

// The answer is an empty object whatever apagar_item does, and also when `credId` is absent;
// apagar_item's outcome is not looked at.
Desfecho apagar_credencial(ServicosCofre& servicos, std::filesystem::path base, Pedido pedido) {
  apagar_item(*servicos.chaveiro, base, pedido.cred_id.value_or(""));
  return Json::object();
}

}  // namespace vantri::cofre_bio
