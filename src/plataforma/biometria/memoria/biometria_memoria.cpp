// The in-memory biometric framework: contexts read a shared script of answers, and evaluation
// replies come from a short-lived thread of their own, never the caller's.
#include "plataforma/biometria/memoria/biometria_memoria.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace vantri::plataforma::biometria::memoria {

// Shared through a shared_ptr by the framework, every context it made and every reply thread, so
// it outlives whichever of them goes first. Each field is read and written only under `mutex`.
struct BiometriaMemoria::Estado {
  mutable std::mutex mutex;
  std::condition_variable sinal;
  Disponibilidade disponibilidade = Disponibilidade::sim();
  // A fresh fake already reports a four-byte domain state. cadastrar_dedo and
  // definir_estado_dominio are the only ways to change it.
  std::optional<std::vector<std::uint8_t>> estado_dominio = std::vector<std::uint8_t>{1, 0, 0, 0};
  Avaliacao avaliacao = Avaliacao::sucesso();
  std::size_t contextos_a_falhar = 0;
  std::size_t contextos_criados = 0;
  std::size_t prompts = 0;
  std::optional<Prompt> ultimo_prompt;
  // Counts reply threads that have been started but have not yet finished. The destructor waits on
  // `sinal` until this count reaches zero.
  std::size_t respostas_pendentes = 0;
};

namespace {

class ContextoMemoria final : public Contexto {
 public:
  explicit ContextoMemoria(std::shared_ptr<BiometriaMemoria::Estado> estado)
      : estado_(std::move(estado)) {}

  void definir_titulo_alternativo(std::string titulo) override {
    titulo_alternativo_ = std::move(titulo);
  }
  void definir_titulo_cancelar(std::string titulo) override {
    titulo_cancelar_ = std::move(titulo);
  }
  void definir_interacao_nao_permitida(bool valor) override { sem_interacao_ = valor; }
  bool interacao_nao_permitida() const override { return sem_interacao_; }

  // Clears `erro` first, so an error from an earlier call never survives. It returns false with an
  // error only when the Disponibilidade carries a code. For example, Disponibilidade::sem_erro()
  // gives false with `erro` left empty.
  bool pode_avaliar_politica(std::optional<ErroBiometria>& erro) override {
    std::lock_guard lock(estado_->mutex);
    const Disponibilidade& d = estado_->disponibilidade;
    erro.reset();
    if (d.disponivel) return true;
    if (d.codigo) erro = ErroBiometria{*d.codigo, "biometria indisponível"};
    return false;
  }

  std::optional<std::vector<std::uint8_t>> estado_dominio_politica() const override {
    std::lock_guard lock(estado_->mutex);
    return estado_->estado_dominio;
  }

  // The prompt is recorded and the scripted Avaliacao is copied under the lock, so a later
  // definir_avaliacao cannot alter a reply already on its way. The pending count is raised before
  // the thread exists, so the destructor cannot miss it.
  void avaliar_politica(std::string razao, RespostaAvaliacao resposta) override {
    Avaliacao avaliacao;
    {
      std::lock_guard lock(estado_->mutex);
      ++estado_->prompts;
      estado_->ultimo_prompt =
          Prompt{std::move(razao), titulo_cancelar_.value_or(""), titulo_alternativo_};
      avaliacao = estado_->avaliacao;
      ++estado_->respostas_pendentes;
    }
    // The reply comes from a thread of its own, as the system's does.
    auto responder = [estado = estado_, avaliado = avaliado_, avaliacao,
                      resposta = std::move(resposta)]() mutable {
      // The delay runs on the reply thread, so avaliar_politica returns at once while the prompt
      // "stays open".
      if (avaliacao.atraso.count() > 0) std::this_thread::sleep_for(avaliacao.atraso);
      switch (avaliacao.tipo) {
        case Avaliacao::Tipo::kSucesso:
          // The flag is set before `resposta` runs, so a callback that reads the keychain from
          // inside the reply already sees an evaluated context.
          avaliado->store(true);
          resposta(true, std::nullopt);
          break;
        case Avaliacao::Tipo::kFalhaComCodigo:
          resposta(false, ErroBiometria{avaliacao.codigo, "a avaliação falhou"});
          break;
        case Avaliacao::Tipo::kFalhaSemErro:
          resposta(false, std::nullopt);
          break;
        case Avaliacao::Tipo::kDescartar:
          break;
      }
      resposta = nullptr;  // dropped here, called or not
      // The count drops only after `resposta` and its captures are destroyed. This keeps the
      // destructor from returning while the callback may still be running.
      std::lock_guard lock(estado->mutex);
      --estado->respostas_pendentes;
      estado->sinal.notify_all();
    };
    try {
      std::thread(std::move(responder)).detach();
    } catch (const std::system_error&) {
      // No thread: the reply is dropped uncalled, as the system may do.
      std::lock_guard lock(estado_->mutex);
      // This undoes the increment made before the thread was attempted; without it the destructor
      // would wait forever.
      --estado_->respostas_pendentes;
      estado_->sinal.notify_all();
    }
  }

  // This is read without the mutex through the atomic. It becomes true only after a kSucesso reply
  // and never returns to false.
  bool avaliado() const override { return avaliado_->load(); }

 private:
  std::shared_ptr<BiometriaMemoria::Estado> estado_;
  std::optional<std::string> titulo_alternativo_;
  std::optional<std::string> titulo_cancelar_;
  bool sem_interacao_ = false;
  // Shared with the reply thread, which may still run after the context is gone.
  std::shared_ptr<std::atomic<bool>> avaliado_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

BiometriaMemoria::BiometriaMemoria() : estado_(std::make_shared<Estado>()) {}

// Blocks until every reply thread has finished. A scripted `atraso` of 500 ms therefore delays
// destruction by up to that much.
BiometriaMemoria::~BiometriaMemoria() {
  std::unique_lock lock(estado_->mutex);
  estado_->sinal.wait(lock, [&] { return estado_->respostas_pendentes == 0; });
}

// While contextos_a_falhar is above zero, each call consumes one and answers null without counting
// it. For example, after falhar_novos_contextos(2) the first two calls give null and the third
// makes contextos_criados 1.
std::unique_ptr<Contexto> BiometriaMemoria::novo_contexto() {
  std::lock_guard lock(estado_->mutex);
  if (estado_->contextos_a_falhar > 0) {
    --estado_->contextos_a_falhar;
    return nullptr;
  }
  ++estado_->contextos_criados;
  return std::make_unique<ContextoMemoria>(estado_);
}

void BiometriaMemoria::definir_disponibilidade(Disponibilidade disponibilidade) {
  std::lock_guard lock(estado_->mutex);
  estado_->disponibilidade = disponibilidade;
}

void BiometriaMemoria::definir_estado_dominio(std::optional<std::vector<std::uint8_t>> estado) {
  std::lock_guard lock(estado_->mutex);
  estado_->estado_dominio = std::move(estado);
}

// With no state, or an empty one, the state becomes {1}. Otherwise the first byte is bumped and
// the new size is appended, so the default {1,0,0,0} becomes {2,0,0,0,4}. The length grows on
// every call, so each result differs from any earlier one, even when the first byte wraps.
void BiometriaMemoria::cadastrar_dedo() {
  std::lock_guard lock(estado_->mutex);
  auto& estado = estado_->estado_dominio;
  if (!estado || estado->empty()) {
    estado = std::vector<std::uint8_t>{1};
  } else {
    ++estado->front();
    estado->push_back(static_cast<std::uint8_t>(estado->size()));
  }
}

void BiometriaMemoria::definir_avaliacao(Avaliacao avaliacao) {
  std::lock_guard lock(estado_->mutex);
  estado_->avaliacao = avaliacao;
}

// This replaces any count still left rather than adding to it.
void BiometriaMemoria::falhar_novos_contextos(std::size_t quantos) {
  std::lock_guard lock(estado_->mutex);
  estado_->contextos_a_falhar = quantos;
}

std::size_t BiometriaMemoria::contextos_criados() const {
  std::lock_guard lock(estado_->mutex);
  return estado_->contextos_criados;
}

std::size_t BiometriaMemoria::prompts_mostrados() const {
  std::lock_guard lock(estado_->mutex);
  return estado_->prompts;
}

std::optional<Prompt> BiometriaMemoria::ultimo_prompt() const {
  std::lock_guard lock(estado_->mutex);
  return estado_->ultimo_prompt;
}

}  // namespace vantri::plataforma::biometria::memoria
