// Registration: one fingerprint, then a new credential id and a 32-byte secret kept in the
// keychain behind biometrics, with the domain state of that moment in the state file.
#include "cofre_bio/credencial.hpp"
#include "cofre_bio/operacoes.hpp"
#include "cofre_bio/touch_id.hpp"

namespace vantri::cofre_bio {

namespace chaveiro = plataforma::chaveiro;

Desfecho registrar_credencial(ServicosCofre& servicos, std::filesystem::path base, Pedido pedido) {
  chaveiro::Chaveiro& keychain = *servicos.chaveiro;

  std::string id;
  {
    auto bytes_id = bytes_aleatorios(keychain, 16);
    if (!bytes_id) return std::unexpected(erro_json("erro", "sem aleatoriedade"));
    id = codificar_base64url(bytes_id->bytes());
  }

  auto contexto = novo_contexto(*servicos.biometria, pedido);
  if (!contexto) return std::unexpected(falha_interna());
  if (auto disponivel = verificar_disponibilidade(*contexto); !disponivel) {
    return std::unexpected(erro_json(codigo_cofre(disponivel.error()), "sem biometria"));
  }

  auto avaliacao = avaliar_politica(*contexto, razao_localizada(pedido));
  if (avaliacao.falhou) {
    apagar_item(keychain, base, id);
    auto codigo = codigo_cofre(avaliacao.codigo);
    return std::unexpected(erro_json(codigo, codigo));
  }

  auto segredo = bytes_aleatorios(keychain, 32);
  if (!segredo) return std::unexpected(erro_json("erro", "sem aleatoriedade"));

  auto controle =
      keychain.criar_controle_acesso(chaveiro::Protecao::kQuandoSenhaDefinidaSomenteEsteDispositivo,
                                     chaveiro::kBiometriaConjuntoAtual);
  if (!controle) {
    segredo->apagar();
    return std::unexpected(erro_json("erro", "não consegui criar o controle de acesso"));
  }

  chaveiro::AtributosItem atributos;
  atributos.consulta = consulta_base(SERVICO_COFRE, id);
  atributos.consulta.contexto_autenticacao = contexto.get();
  atributos.controle_acesso = controle;
  atributos.dados = segredo->bytes();
  chaveiro::OSStatus status = keychain.adicionar(atributos);
  if (status != chaveiro::kSucesso) {
    segredo->apagar();
    apagar_item(keychain, base, id);
    return std::unexpected(
        erro_json("erro", "não consegui guardar o segredo (" + std::to_string(status) + ")"));
  }

  // A state file that cannot be written never fails the registration: unlock then skips the
  // comparison.
  if (auto estado = estado_dominio(*contexto)) escrever_estado(caminho_estado(base, id), *estado);

  Json resposta = Json::object();
  resposta["credId"] = id;
  resposta["segredo"] = codificar_base64url(segredo->bytes());
  segredo->apagar();
  return resposta;
}

}  // namespace vantri::cofre_bio
