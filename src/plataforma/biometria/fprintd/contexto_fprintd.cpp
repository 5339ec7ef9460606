// Authentication contexts on fprintd: availability, domain state, and the verification that runs
// on a thread of the context's own while the prompt is open.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "plataforma/biometria/fprintd/biometria_fprintd.hpp"
#include "plataforma/biometria/fprintd/dbus_fprint.hpp"
#include "plataforma/biometria/fprintd/resumo.hpp"

namespace vantri::plataforma::biometria::fprintd {
namespace {

// kOutra falls through to authentication-failed; each other cause has its own code.
ErroBiometria erro_de(FalhaFprint falha) {
  switch (falha) {
    case FalhaFprint::kSemServico:
      return {kErroBiometriaIndisponivel, "o servico de biometria nao responde"};
    case FalhaFprint::kSemLeitor:
      return {kErroBiometriaIndisponivel, "nenhum leitor de digitais"};
    case FalhaFprint::kSemDedos:
      return {kErroBiometriaNaoCadastrada, "nenhuma digital cadastrada"};
    case FalhaFprint::kServicoSumiu:
      return {kErroSistemaCancelou, "o servico de biometria parou"};
    case FalhaFprint::kOutra:
      break;
  }
  return {kErroAutenticacaoFalhou, "falha do servico de biometria"};
}

// What links a running verification to the prompt and to the context: the person's choice, a stop
// request, and the way to wake the verification thread. Shared, so a late click is harmless.
struct Sinal {
  std::mutex trava;
  std::optional<EscolhaPrompt> escolha;
  bool parar = false;
  std::function<void()> acordar;

  // Only the first choice is kept, so later clicks are ignored. acordar runs under trava, so it
  // cannot run on a reader that definir_acordar(nullptr) is removing.
  void escolher(EscolhaPrompt e) {
    std::lock_guard t(trava);
    if (!escolha) escolha = e;
    if (acordar) acordar();
  }
  void pedir_parada() {
    std::lock_guard t(trava);
    parar = true;
    if (acordar) acordar();
  }
  bool interromper() {
    std::lock_guard t(trava);
    return escolha.has_value() || parar;
  }
  // Registered once the reader exists and cleared before the reader is destroyed. Because both
  // happen under trava, escolher and pedir_parada never wake a dead reader.
  void definir_acordar(std::function<void()> f) {
    std::lock_guard t(trava);
    acordar = std::move(f);
  }
};

struct Desfecho {
  bool sucesso = false;
  std::optional<ErroBiometria> erro;
  bool entregar = true;  // false when the context itself stopped the verification
};

Desfecho falhou(ErroBiometria erro) { return {false, std::move(erro), true}; }

// One claimed verification, up to `tentativas` scans. The reader is released on every path.
Desfecho verificar(LeitorFprint& leitor, Sinal& sinal, int tentativas) {
  // On a failed claim nothing is released; the guard exists only after a successful Claim, so
  // Release runs on each later return path.
  if (auto r = leitor.reivindicar(); !r) return falhou(erro_de(r.error()));
  struct Liberar {
    LeitorFprint& l;
    ~Liberar() { l.liberar(); }
  } liberar{leitor};

  // Each pass is one VerifyStart. With tentativas 3, the first two "verify-no-match" results each
  // lead to a new pass, and the third fails.
  for (int tentativa = 1;; ++tentativa) {
    if (auto r = leitor.iniciar_verificacao(); !r) return falhou(erro_de(r.error()));
    while (true) {
      auto evento = leitor.proximo_evento([&] { return sinal.interromper(); });
      if (!evento) {
        leitor.parar_verificacao();  // its own "verify-no-match" is never read
        std::lock_guard t(sinal.trava);
        // A stop asked by the context sets entregar to false, so no reply is sent. Otherwise
        // interromper was true because of a choice, so escolha holds a value here.
        if (sinal.parar) return {false, ErroBiometria{kErroAppCancelou, "cancelado"}, false};
        if (*sinal.escolha == EscolhaPrompt::kAlternativa)
          return falhou({kErroUsuarioAlternativa, "alternativa escolhida"});
        return falhou({kErroUsuarioCancelou, "cancelado pelo usuario"});
      }
      if (evento->tipo == EventoVerificacao::Tipo::kServicoSumiu)
        return falhou(erro_de(FalhaFprint::kServicoSumiu));
      // Finger-selected events and non-final statuses do not end a scan.
      if (evento->tipo != EventoVerificacao::Tipo::kStatus || !evento->final) continue;
      if (evento->resultado == "verify-match") {
        leitor.parar_verificacao();
        return {true, std::nullopt, true};
      }
      leitor.parar_verificacao();
      if (evento->resultado == "verify-disconnected")
        return falhou({kErroSistemaCancelou, "o leitor foi desconectado"});
      if (evento->resultado != "verify-no-match")
        return falhou({kErroAutenticacaoFalhou, "falha do leitor: " + evento->resultado});
      if (tentativa >= tentativas)
        return falhou({kErroAutenticacaoFalhou, "a digital nao confere"});
      // Drops the status caused by this VerifyStop, and anything queued before it, so the next
      // pass does not read it.
      leitor.descartar_eventos();
      break;  // another attempt
    }
  }
}

class ContextoFprintd final : public Contexto {
 public:
  ContextoFprintd(std::shared_ptr<Apresentador> apresentador, OpcoesFprintd opcoes)
      : apresentador_(std::move(apresentador)), opcoes_(opcoes) {}

  // trabalhador_ is declared last and is therefore destroyed first; its join then waits for the
  // worker, which the stop request has woken. When the destructor runs inside resposta on the
  // worker thread itself, join cannot be used there, so the thread is detached; resposta is its
  // final step.
  ~ContextoFprintd() override {
    sinal_->pedir_parada();
    if (trabalhador_.joinable() && trabalhador_.get_id() == std::this_thread::get_id())
      trabalhador_.detach();  // destroyed from its own reply: the thread touches nothing more
  }

  void definir_titulo_alternativo(std::string titulo) override {
    titulo_alternativo_ = std::move(titulo);
  }
  void definir_titulo_cancelar(std::string titulo) override {
    titulo_cancelar_ = std::move(titulo);
  }
  void definir_interacao_nao_permitida(bool valor) override { sem_interacao_ = valor; }
  bool interacao_nao_permitida() const override { return sem_interacao_; }

  // A new reader is opened for each call, and success needs at least one enrolled finger. For
  // example, kServicoSumiu maps to kErroSistemaCancelou and is then rewritten to
  // kErroBiometriaIndisponivel.
  bool pode_avaliar_politica(std::optional<ErroBiometria>& erro) override {
    auto leitor = LeitorFprint::abrir(opcoes_.prazo_chamada);
    auto dedos =
        leitor
            ? (*leitor)->dedos_cadastrados()
            : std::expected<std::vector<std::string>, FalhaFprint>(std::unexpected(leitor.error()));
    if (dedos && !dedos->empty()) {
      erro.reset();
      return true;
    }
    erro = erro_de(dedos ? FalhaFprint::kSemDedos : dedos.error());
    // A service that fails or vanishes while asked leaves no usable reader either.
    if (erro->code != kErroBiometriaNaoCadastrada) erro->code = kErroBiometriaIndisponivel;
    return false;
  }

  // Any failure, or an empty finger list, gives nullopt instead of a digest.
  std::optional<std::vector<std::uint8_t>> estado_dominio_politica() const override {
    auto leitor = LeitorFprint::abrir(opcoes_.prazo_chamada);
    if (!leitor) return std::nullopt;
    auto nome = (*leitor)->nome();
    auto dedos = (*leitor)->dedos_cadastrados();
    if (!nome || !dedos || dedos->empty()) return std::nullopt;
    return resumo_estado_dominio(*nome, std::move(*dedos));
  }

  // A new Sinal is made for each evaluation, so a late click on an earlier prompt cannot interrupt
  // this one. The lambda takes copies of everything it needs, and it touches the context only
  // through avaliado_ and resposta. sem_interacao is read when the evaluation is asked for.
  void avaliar_politica(std::string razao, RespostaAvaliacao resposta) override {
    if (trabalhador_.joinable()) trabalhador_.join();  // one evaluation at a time
    sinal_ = std::make_shared<Sinal>();
    TextosPrompt textos{std::move(razao), titulo_cancelar_, titulo_alternativo_};
    trabalhador_ =
        std::jthread([this, sinal = sinal_, textos = std::move(textos),
                      resposta = std::move(resposta), apresentador = apresentador_,
                      opcoes = opcoes_, sem_interacao = sem_interacao_.load()]() mutable {
          // When interaction is not allowed, the call fails without opening the reader or showing
          // a prompt.
          Desfecho d = sem_interacao
                           ? falhou({kErroNaoInterativo, "interacao nao permitida"})
                           : avaliar(std::move(textos), sinal, apresentador.get(), opcoes);
          if (!d.entregar) return;
          // Set before resposta, because the context may be destroyed inside it.
          if (d.sucesso) avaliado_ = true;
          resposta(d.sucesso, std::move(d.erro));  // last: the context may die in here
        });
  }

  bool avaliado() const override { return avaliado_; }

 private:
  // Static so that it reads no member. The reader is opened and used on this worker thread only,
  // as LeitorFprint requires; only acordar crosses threads.
  static Desfecho avaliar(TextosPrompt textos, const std::shared_ptr<Sinal>& sinal,
                          Apresentador* apresentador, const OpcoesFprintd& opcoes) {
    auto leitor = LeitorFprint::abrir(opcoes.prazo_chamada);
    if (!leitor) return falhou(erro_de(leitor.error()));
    LeitorFprint* l = leitor->get();
    sinal->definir_acordar([l] { l->acordar(); });
    // Checked after acordar is registered, because a stop or choice that came earlier found no
    // acordar to call. From here on, any request wakes the reader.
    if (sinal->interromper()) {  // stopped or cancelled before anything was shown
      sinal->definir_acordar(nullptr);
      return {false, ErroBiometria{kErroAppCancelou, "cancelado"}, false};
    }
    std::unique_ptr<PromptAberto> prompt;
    // Without an apresentador the scan runs with no prompt, and only the context can interrupt it.
    if (apresentador != nullptr)
      prompt = apresentador->mostrar(std::move(textos),
                                     [sinal](EscolhaPrompt e) { sinal->escolher(e); });
    // std::max forces at least one scan; tentativas 0 or a negative value becomes 1.
    Desfecho d = verificar(*l, *sinal, std::max(1, opcoes.tentativas));
    // The prompt is closed before acordar is cleared and before the reader dies on return, since a
    // late choice calls acordar on the reader.
    prompt.reset();
    sinal->definir_acordar(nullptr);
    return d;
  }

  std::shared_ptr<Apresentador> apresentador_;
  OpcoesFprintd opcoes_;
  std::string titulo_alternativo_;
  std::string titulo_cancelar_;
  std::atomic<bool> sem_interacao_{false};
  std::atomic<bool> avaliado_{false};
  // Starts non-null so the destructor can call pedir_parada before any evaluation.
  std::shared_ptr<Sinal> sinal_ = std::make_shared<Sinal>();
  std::jthread trabalhador_;  // last: joined before the members it reads die
};

class BiometriaFprintd final : public Biometria {
 public:
  BiometriaFprintd(std::shared_ptr<Apresentador> apresentador, OpcoesFprintd opcoes)
      : apresentador_(std::move(apresentador)), opcoes_(opcoes) {}
  std::unique_ptr<Contexto> novo_contexto() override {
    return std::make_unique<ContextoFprintd>(apresentador_, opcoes_);
  }

 private:
  std::shared_ptr<Apresentador> apresentador_;
  OpcoesFprintd opcoes_;
};

}  // namespace

std::unique_ptr<Biometria> criar_biometria_fprintd(std::shared_ptr<Apresentador> apresentador,
                                                   OpcoesFprintd opcoes) {
  return std::make_unique<BiometriaFprintd>(std::move(apresentador), opcoes);
}

}  // namespace vantri::plataforma::biometria::fprintd
