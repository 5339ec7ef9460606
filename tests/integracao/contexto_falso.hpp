// An authentication context whose evaluation and domain state a keychain test sets directly:
// the keychain adapter is the subject, the fingerprint reader is not.
#pragma once

#include "plataforma/biometria/biometria.hpp"

namespace vantri::testes::integracao {

class ContextoFalso final : public plataforma::biometria::Contexto {
 public:
  ContextoFalso(bool avaliado, std::optional<std::vector<std::uint8_t>> estado,
                bool sem_interacao = false)
      : avaliado_(avaliado), estado_(std::move(estado)), sem_interacao_(sem_interacao) {}
  void definir_titulo_alternativo(std::string) override {}
  void definir_titulo_cancelar(std::string) override {}
  void definir_interacao_nao_permitida(bool v) override { sem_interacao_ = v; }
  bool interacao_nao_permitida() const override { return sem_interacao_; }
  bool pode_avaliar_politica(std::optional<plataforma::biometria::ErroBiometria>&) override {
    return true;
  }
  std::optional<std::vector<std::uint8_t>> estado_dominio_politica() const override {
    return estado_;
  }
  void avaliar_politica(std::string, plataforma::biometria::RespostaAvaliacao) override {}
  bool avaliado() const override { return avaliado_; }

 private:
  bool avaliado_;
  std::optional<std::vector<std::uint8_t>> estado_;
  bool sem_interacao_;
};

}  // namespace vantri::testes::integracao
