// A biometric framework kept in memory, for tests: it plays every outcome of LocalAuthentication
// (availability or each error, a domain state or none, and every kind of evaluation reply,
// including one dropped uncalled or one that comes late). Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/biometria/biometria.hpp"

namespace vantri::plataforma::biometria::memoria {

// What canEvaluatePolicy:error: answers.
struct Disponibilidade {
  bool disponivel = true;
  std::optional<CodigoErro> codigo;  // when not available: the error's code, or no error object

  static Disponibilidade sim() { return {true, std::nullopt}; }
  static Disponibilidade erro(CodigoErro codigo) { return {false, codigo}; }
  static Disponibilidade sem_erro() { return {false, std::nullopt}; }
};

// How the next evaluations are answered.
struct Avaliacao {
  enum class Tipo {
    kSucesso,         // reply(YES, nil)
    kFalhaComCodigo,  // reply(NO, error with `codigo`)
    kFalhaSemErro,    // reply(NO, nil)
    kDescartar,       // the reply is destroyed without being called
  };
  Tipo tipo = Tipo::kSucesso;
  CodigoErro codigo = 0;
  std::chrono::milliseconds atraso{0};  // how long the prompt stays open before the reply

  static Avaliacao sucesso() { return {Tipo::kSucesso, 0, {}}; }
  static Avaliacao falha(CodigoErro codigo) { return {Tipo::kFalhaComCodigo, codigo, {}}; }
  static Avaliacao falha_sem_erro() { return {Tipo::kFalhaSemErro, 0, {}}; }
  static Avaliacao descartar() { return {Tipo::kDescartar, 0, {}}; }
};

// What the last prompt showed.
struct Prompt {
  std::string razao;
  std::string titulo_cancelar;
  std::optional<std::string> titulo_alternativo;
};

class BiometriaMemoria final : public Biometria {
 public:
  BiometriaMemoria();
  ~BiometriaMemoria() override;  // waits for replies still on their way

  std::unique_ptr<Contexto> novo_contexto() override;

  void definir_disponibilidade(Disponibilidade disponibilidade);
  // The domain state every context reports; none for a system that gives none.
  void definir_estado_dominio(std::optional<std::vector<std::uint8_t>> estado);
  // Like enrolling one more finger: the domain state changes.
  void cadastrar_dedo();
  void definir_avaliacao(Avaliacao avaliacao);
  // The next `quantos` contexts cannot be made (novo_contexto answers null).
  void falhar_novos_contextos(std::size_t quantos);

  std::size_t contextos_criados() const;
  std::size_t prompts_mostrados() const;
  std::optional<Prompt> ultimo_prompt() const;

  struct Estado;

 private:
  std::shared_ptr<Estado> estado_;
};

}  // namespace vantri::plataforma::biometria::memoria
