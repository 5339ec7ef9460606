// Command tasks: request, data directory, the blocking operation, then exactly one answer.
#include "cofre_bio/tarefas_comando.hpp"

#include <filesystem>
#include <utility>

#include "cofre_bio/credencial.hpp"
#include "cofre_bio/operacoes.hpp"
#include "cofre_bio/pedido.hpp"
#include "cofre_bio/respostas.hpp"

namespace vantri::cofre_bio {

namespace shell = plataforma::shell;
namespace runtime = plataforma::runtime;

namespace {

// identificar_comando uses each name's length as a case label, so the four names must keep
// distinct lengths (16, 17, 19, 20). Two equal lengths would not compile.
constexpr std::string_view kApagar = "cofre_bio_apagar";
constexpr std::string_view kAvaliar = "cofre_bio_avaliar";
constexpr std::string_view kRegistrar = "cofre_bio_registrar";
constexpr std::string_view kDisponivel = "cofre_bio_disponivel";

using OperacaoPedido = Desfecho (*)(ServicosCofre&, std::filesystem::path, Pedido);

// kDisponivel has no operation here because it goes through tarefa_disponivel. If it reaches
// tarefa_comando anyway, the null pointer makes the blocking task refuse with falha_interna.
OperacaoPedido operacao_de(Comando comando) {
  switch (comando) {
    case Comando::kApagar:
      return apagar_credencial;
    case Comando::kAvaliar:
      return desbloquear_segredo;
    case Comando::kRegistrar:
      return registrar_credencial;
    case Comando::kDisponivel:
      break;
  }
  return nullptr;
}

// False for a missing state object and for a state whose keychain or biometric port is null.
bool servicos_prontos(const std::shared_ptr<ServicosCofre>& servicos) {
  return servicos && servicos->chaveiro && servicos->biometria;
}

// An answer resolves the call as JSON text; a refusal, or a blocking task that failed, rejects it
// with the ErroCofre object itself.
void responder(shell::Respondedor respondedor,
               std::expected<Desfecho, runtime::FalhaBloqueante> resultado) {
  // The blocking task produced nothing, so the page gets the generic refusal and the
  // FalhaBloqueante's details are dropped.
  if (!resultado) {
    std::move(respondedor).rejeitar(falha_interna());
    return;
  }
  Desfecho& desfecho = *resultado;
  if (!desfecho) {
    std::move(respondedor).rejeitar(std::move(desfecho.error()));
    return;
  }
  // The text is made before the wipe because afterwards the tree's strings would be zeros; the
  // text then becomes the only copy of the secret.
  std::string texto = desfecho->dump();
  // The answer may carry a secret: leave no copy of it behind but the text handed over.
  apagar_textos(*desfecho);
  std::move(respondedor).resolver(std::move(texto));
}

}  // namespace

std::optional<Comando> identificar_comando(std::string_view nome) {
  // Example: "cofre_bio_avaliar" has 17 bytes, so it reaches kAvaliar's case and is then compared
  // byte by byte. Any other 17-byte name fails that comparison, and a length matching no case
  // returns none.
  switch (nome.size()) {
    case kApagar.size():
      if (nome == kApagar) return Comando::kApagar;
      break;
    case kAvaliar.size():
      if (nome == kAvaliar) return Comando::kAvaliar;
      break;
    case kRegistrar.size():
      if (nome == kRegistrar) return Comando::kRegistrar;
      break;
    case kDisponivel.size():
      if (nome == kDisponivel) return Comando::kDisponivel;
      break;
    default:
      break;
  }
  return std::nullopt;
}

// kDisponivel's name is also returned for any value outside the four enumerators.
std::string_view nome_comando(Comando comando) {
  switch (comando) {
    case Comando::kApagar:
      return kApagar;
    case Comando::kAvaliar:
      return kAvaliar;
    case Comando::kRegistrar:
      return kRegistrar;
    case Comando::kDisponivel:
      break;
  }
  return kDisponivel;
}

// A request that cannot be read is rejected here on the calling thread with the reader's text,
// before anything reaches the blocking pool.
void tarefa_comando(Comando comando, shell::ChamadaPagina chamada) {
  shell::ControleApp app = chamada.app;
  auto pedido = ler_pedido(chamada, nome_comando(comando));
  if (!pedido) {
    std::move(chamada.respondedor).rejeitar(Json(std::move(pedido.error())));
    return;
  }
  std::filesystem::path base = diretorio_dados_app(app);
  // The state is only fetched here; whether it is usable is checked inside the blocking task,
  // where a missing one becomes falha_interna.
  auto servicos = app.estado<ServicosCofre>();
  OperacaoPedido operacao = operacao_de(comando);

  // The first lambda runs the operation on the blocking pool. The second receives its outcome or
  // failure and is the only holder of the responder, so the call is answered once.
  app.runtime().executar_bloqueante<Desfecho>(
      [servicos = std::move(servicos), operacao, base = std::move(base),
       pedido = std::move(*pedido)]() mutable -> Desfecho {
        if (!servicos_prontos(servicos) || operacao == nullptr) {
          return std::unexpected(falha_interna());
        }
        return operacao(*servicos, std::move(base), std::move(pedido));
      },
      [respondedor = std::move(chamada.respondedor)](
          std::expected<Desfecho, runtime::FalhaBloqueante> resultado) mutable {
        responder(std::move(respondedor), std::move(resultado));
      });
}

// `args` are never read for this command, so any request shape is accepted.
void tarefa_disponivel(shell::Respondedor respondedor, runtime::Runtime& runtime,
                       std::shared_ptr<ServicosCofre> servicos) {
  runtime.executar_bloqueante<Desfecho>(
      [servicos = std::move(servicos)]() -> Desfecho {
        if (!servicos_prontos(servicos)) return std::unexpected(falha_interna());
        return consultar_disponibilidade(*servicos);
      },
      [respondedor = std::move(respondedor)](
          std::expected<Desfecho, runtime::FalhaBloqueante> resultado) mutable {
        responder(std::move(respondedor), std::move(resultado));
      });
}

}  // namespace vantri::cofre_bio
