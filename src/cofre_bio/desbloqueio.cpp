// Unlock: makes sure the credential still exists and the enrolled fingers did not change, then
// one fingerprint opens the keychain item and its bytes go to the page as Base64url.
#include "cofre_bio/credencial.hpp"
#include "cofre_bio/operacoes.hpp"
#include "cofre_bio/touch_id.hpp"

namespace vantri::cofre_bio {

namespace biometria = plataforma::biometria;
namespace chaveiro = plataforma::chaveiro;

namespace {

constexpr std::size_t kTamanhoSegredo = 32;

// The silent probe: whether the item exists, without ever prompting.
std::optional<chaveiro::OSStatus> sondar(ServicosCofre& servicos, std::string_view id) {
  auto contexto = servicos.biometria->novo_contexto();
  if (!contexto) return std::nullopt;
  contexto->definir_interacao_nao_permitida(true);
  chaveiro::Consulta consulta = consulta_base(SERVICO_COFRE, id);
  consulta.retornar_atributos = true;
  consulta.limite_um = true;
  consulta.contexto_autenticacao = contexto.get();
  return servicos.chaveiro->copiar(consulta).status;
}

Json recusa_repetida(std::string_view codigo) { return erro_json(codigo, codigo); }

Json leitura_falhou(chaveiro::OSStatus status) {
  return erro_json("erro", "não consegui ler o segredo (" + std::to_string(status) + ")");
}

// Statuses that say nothing about the item because the keyring itself could not serve the probe
// (not running, not answering in time, failing inside): erasing on them would cost a credential
// that is still there.
bool chaveiro_inacessivel(chaveiro::OSStatus status) {
  return status == chaveiro::kIndisponivel || status == chaveiro::kComponenteInterno;
}

}  // namespace

Desfecho desbloquear_segredo(ServicosCofre& servicos, std::filesystem::path base, Pedido pedido) {
  chaveiro::Chaveiro& keychain = *servicos.chaveiro;
  const std::string id = pedido.cred_id.value_or("");
  if (!cred_id_valido(id)) return resposta_sem_segredo("ausente");

  auto apagar_e_responder = [&](std::string_view motivo) -> Desfecho {
    apagar_item(keychain, base, id);
    return resposta_sem_segredo(motivo);
  };

  auto sonda = sondar(servicos, id);
  if (!sonda) return std::unexpected(falha_interna());
  if (chaveiro_inacessivel(*sonda)) return std::unexpected(leitura_falhou(*sonda));
  if (*sonda != chaveiro::kSucesso && *sonda != chaveiro::kInteracaoNaoPermitida) {
    return apagar_e_responder("ausente");
  }

  auto contexto = novo_contexto(*servicos.biometria, pedido);
  if (!contexto) return std::unexpected(falha_interna());
  if (auto disponivel = verificar_disponibilidade(*contexto); !disponivel) {
    if (disponivel.error() == biometria::kErroSenhaNaoDefinida ||
        disponivel.error() == biometria::kErroBiometriaNaoCadastrada) {
      return apagar_e_responder("biometria_mudou");
    }
    return std::unexpected(recusa_repetida(codigo_cofre(disponivel.error())));
  }

  // Fingers enrolled or removed since registration: the credential is outdated, and the page
  // learns it before any prompt.
  auto guardado = ler_estado(caminho_estado(base, id));
  auto atual = estado_dominio(*contexto);
  if (guardado && atual && *guardado != *atual) return apagar_e_responder("biometria_mudou");

  auto avaliacao = avaliar_politica(*contexto, razao_localizada(pedido));
  if (avaliacao.falhou) {
    if (avaliacao.codigo == biometria::kErroBiometriaNaoCadastrada) {
      return apagar_e_responder("biometria_mudou");
    }
    return std::unexpected(recusa_repetida(codigo_cofre(avaliacao.codigo)));
  }

  chaveiro::Consulta consulta = consulta_base(SERVICO_COFRE, id);
  consulta.retornar_dados = true;
  consulta.limite_um = true;
  consulta.contexto_autenticacao = contexto.get();
  chaveiro::ResultadoCopia lido = keychain.copiar(consulta);
  switch (lido.status) {
    case chaveiro::kSucesso: {
      if (!lido.dados || lido.dados->size() < kTamanhoSegredo) return apagar_e_responder("ausente");
      Json resposta = Json::object();
      resposta["segredo"] = codificar_base64url(lido.dados->bytes());
      lido.dados->apagar();
      return resposta;
    }
    case chaveiro::kItemNaoEncontrado:
      return apagar_e_responder("biometria_mudou");
    case chaveiro::kUsuarioCancelou:
      return std::unexpected(recusa_repetida("cancelado"));
    case chaveiro::kAutenticacaoFalhou:
      return std::unexpected(
          erro_json("erro", "o Keychain recusou (" + std::to_string(lido.status) + ")"));
    default:
      return std::unexpected(leitura_falhou(lido.status));
  }
}

}  // namespace vantri::cofre_bio
