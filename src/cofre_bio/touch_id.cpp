// The prompt context, its texts, the availability check and the prompt with its reply channel.
#include "cofre_bio/touch_id.hpp"

namespace vantri::cofre_bio {

namespace biometria = plataforma::biometria;

// Both ends share one heap state, which lives as long as either end does.
std::pair<EmissorAvaliacao, ReceptorAvaliacao> canal_resposta() {
  auto estado = std::make_shared<detalhe::EstadoCanal>();
  return {EmissorAvaliacao(estado), ReceptorAvaliacao(estado)};
}

// The receiver's wait ends on this close. A result already stored is still returned, because
// receber gives back `resultado` whether or not the channel is closed.
EmissorAvaliacao::~EmissorAvaliacao() {
  if (!estado_) return;  // moved from
  std::lock_guard lock(estado_->mutex);
  estado_->fechado = true;
  estado_->sinal.notify_all();
}

void EmissorAvaliacao::enviar(ResultadoAvaliacao resultado) {
  if (!estado_) return;
  std::lock_guard lock(estado_->mutex);
  // A second send, or one after the close, changes nothing.
  if (estado_->fechado || estado_->resultado) return;  // only one result ever goes through
  estado_->resultado = resultado;
  estado_->sinal.notify_all();
}

// Needs a receiver that still holds its state.
std::optional<ResultadoAvaliacao> ReceptorAvaliacao::receber() {
  std::unique_lock lock(estado_->mutex);
  // The predicate makes spurious wakeups loop back into the wait.
  estado_->sinal.wait(lock, [&] { return estado_->resultado.has_value() || estado_->fechado; });
  return estado_->resultado;
}

std::unique_ptr<biometria::Contexto> novo_contexto(biometria::Biometria& biometria,
                                                   const Pedido& pedido) {
  auto contexto = biometria.novo_contexto();
  if (!contexto) return nullptr;
  contexto->definir_titulo_alternativo("");  // hides the fallback button
  // An empty cancel text counts as absent.
  bool tem_cancelar = pedido.cancelar && !pedido.cancelar->empty();
  contexto->definir_titulo_cancelar(tem_cancelar ? *pedido.cancelar : "Usar a frase");
  return contexto;
}

std::string razao_localizada(const Pedido& pedido) {
  // Empty texts are skipped the same way: `subtitulo` "" with `titulo` "Abrir" gives "Abrir".
  if (pedido.subtitulo && !pedido.subtitulo->empty()) return *pedido.subtitulo;
  if (pedido.titulo && !pedido.titulo->empty()) return *pedido.titulo;
  return "abrir o Vault do Vantri";
}

std::expected<void, std::int64_t> verificar_disponibilidade(biometria::Contexto& contexto) {
  std::optional<biometria::ErroBiometria> erro;
  if (contexto.pode_avaliar_politica(erro)) return {};
  // 0 stands for a refusal that came without an error object.
  return std::unexpected(erro ? erro->code : 0);
}

std::optional<std::vector<std::uint8_t>> estado_dominio(const biometria::Contexto& contexto) {
  return contexto.estado_dominio_politica();
}

void responder_avaliacao(EmissorAvaliacao& emissor, bool sucesso,
                         const std::optional<biometria::ErroBiometria>& erro) {
  // Success sends `falhou` false with code 0; failure carries the error's code, or 0 without one.
  if (sucesso) {
    emissor.enviar(ResultadoAvaliacao{false, 0});
  } else {
    emissor.enviar(ResultadoAvaliacao{true, erro ? erro->code : 0});
  }
}

ResultadoAvaliacao avaliar_politica(biometria::Contexto& contexto, std::string razao) {
  // The receiver stays on this thread while the sender moves into the reply handler.
  auto [emissor, receptor] = canal_resposta();
  // The handler owns the sender: when the framework drops the handler uncalled, the sender dies
  // with it and the wait below ends with "closed".
  contexto.avaliar_politica(
      std::move(razao), [emissor = std::move(emissor)](
                            bool sucesso, std::optional<biometria::ErroBiometria> erro) mutable {
        responder_avaliacao(emissor, sucesso, erro);
      });
  if (auto resultado = receptor.receber()) return *resultado;
  // Channel closed with nothing sent: a failure with code 0, which codigo_cofre turns into "erro".
  return ResultadoAvaliacao{true, 0};
}

}  // namespace vantri::cofre_bio
