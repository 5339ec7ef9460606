// The in-memory keychain: items keyed by service and account, with the biometric access-control
// rules of the data-protection keychain emulated from the authentication context's state.
#include "plataforma/chaveiro/memoria/chaveiro_memoria.hpp"

namespace vantri::plataforma::chaveiro::memoria {

namespace {
// The position of an Operacao in forcados_ and contagens_. It relies on the enumerators being 0 to
// 5 in declaration order, matching kNumeroOperacoes.
std::size_t indice(Operacao operacao) { return static_cast<std::size_t>(operacao); }

// Only items whose control carries kBiometriaConjuntoAtual follow the biometric rules. Items with
// no control, or with other flags, are read freely.
bool protegido(const std::optional<ControleAcesso>& controle) {
  return controle && (controle->flags & kBiometriaConjuntoAtual) != 0;
}
}  // namespace

ChaveiroMemoria::ChaveiroMemoria() : gerador_(std::random_device{}()) {}

// Every call is counted, whether forced or not. With pular 2, two calls pass through; the third
// answers the status and clears it, so a forced status fires exactly once. The caller must hold
// mutex_.
std::optional<OSStatus> ChaveiroMemoria::registrar_chamada(Operacao operacao) {
  ++contagens_[indice(operacao)];
  auto& forcado = forcados_[indice(operacao)];
  if (!forcado) return std::nullopt;
  if (forcado->pular > 0) {
    --forcado->pular;
    return std::nullopt;
  }
  OSStatus status = forcado->status;
  forcado.reset();
  return status;
}

std::optional<ControleAcesso> ChaveiroMemoria::criar_controle_acesso(Protecao protecao,
                                                                     std::uint32_t flags) {
  std::lock_guard lock(mutex_);
  // Any forced status, even 0, makes the control fail.
  if (registrar_chamada(Operacao::kControleAcesso)) return std::nullopt;
  return ControleAcesso{protecao, flags};
}

OSStatus ChaveiroMemoria::adicionar(const AtributosItem& atributos) {
  std::lock_guard lock(mutex_);
  if (auto status = registrar_chamada(Operacao::kAdicionar)) return *status;
  const Consulta& consulta = atributos.consulta;
  Chave chave{consulta.servico, consulta.conta};
  // An existing key is never overwritten here; only plantar replaces an item.
  if (itens_.contains(chave)) return kItemDuplicado;
  Item item{BytesSecretos(atributos.dados), atributos.controle_acesso, std::nullopt};
  // The item remembers the enrolled fingers of the context it was added with.
  if (protegido(item.controle_acesso) && consulta.contexto_autenticacao != nullptr) {
    // A state is recorded only for a protected item added with a context. Without one,
    // estado_dominio stays empty and reads skip the comparison.
    item.estado_dominio = consulta.contexto_autenticacao->estado_dominio_politica();
  }
  itens_.emplace(std::move(chave), std::move(item));
  return kSucesso;
}

ResultadoCopia ChaveiroMemoria::copiar(const Consulta& consulta) {
  std::lock_guard lock(mutex_);
  Operacao operacao = consulta.retornar_dados ? Operacao::kLer : Operacao::kBuscar;
  // A forced 0 on kLer answers success with no data.
  if (auto status = registrar_chamada(operacao))
    return ResultadoCopia{*status, std::nullopt, false};

  auto it = itens_.find(Chave{consulta.servico, consulta.conta});
  if (it == itens_.end()) return ResultadoCopia{kItemNaoEncontrado, std::nullopt, false};
  const Item& item = it->second;
  const biometria::Contexto* contexto = consulta.contexto_autenticacao;

  if (protegido(item.controle_acesso)) {
    bool avaliado = contexto != nullptr && contexto->avaliado();
    bool sem_interacao = contexto != nullptr && contexto->interacao_nao_permitida();
    // A passed evaluation overrides the no-interaction flag. A query with no context counts as
    // allowing interaction, so a probe of a protected item without a context succeeds.
    if (!avaliado && sem_interacao) {
      // The system would have to ask, and may not.
      return ResultadoCopia{kInteracaoNaoPermitida, std::nullopt, false};
    }
    if (consulta.retornar_dados) {
      // Opening the data needs a passed evaluation of the fingers enrolled at the add.
      if (!avaliado) return ResultadoCopia{kAutenticacaoFalhou, std::nullopt, false};
      // `contexto` is non-null here because `avaliado` implies it. A changed state, for example
      // one after cadastrar_dedo, answers not found. So does a context that now gives no state at
      // all.
      if (item.estado_dominio && contexto->estado_dominio_politica() != item.estado_dominio) {
        return ResultadoCopia{kItemNaoEncontrado, std::nullopt, false};
      }
    }
  }
  ResultadoCopia resultado{kSucesso, std::nullopt, consulta.retornar_atributos};
  // The caller gets its own copy; the stored bytes stay untouched.
  if (consulta.retornar_dados) resultado.dados = BytesSecretos(item.dados.bytes());
  return resultado;
}

OSStatus ChaveiroMemoria::apagar(const Consulta& consulta) {
  std::lock_guard lock(mutex_);
  if (auto status = registrar_chamada(Operacao::kApagar)) return *status;
  return itens_.erase(Chave{consulta.servico, consulta.conta}) > 0 ? kSucesso : kItemNaoEncontrado;
}

OSStatus ChaveiroMemoria::copiar_bytes_aleatorios(std::span<std::uint8_t> destino) {
  std::lock_guard lock(mutex_);
  if (auto status = registrar_chamada(Operacao::kAleatorio)) return *status;
  // Each byte takes the low 8 bits of one 64-bit draw.
  for (auto& byte : destino) byte = static_cast<std::uint8_t>(gerador_());
  return kSucesso;
}

// This replaces any earlier forced status for the same kind, together with its remaining `pular`.
void ChaveiroMemoria::forcar(Operacao operacao, OSStatus status, std::size_t pular) {
  std::lock_guard lock(mutex_);
  forcados_[indice(operacao)] = Forcado{pular, status};
}

std::size_t ChaveiroMemoria::contagem(Operacao operacao) const {
  std::lock_guard lock(mutex_);
  return contagens_[indice(operacao)];
}

// This overwrites any item with the same key. It is neither counted nor subject to forced
// statuses.
void ChaveiroMemoria::plantar(const std::string& servico, const std::string& conta,
                              ItemPlantado plantado) {
  std::lock_guard lock(mutex_);
  itens_.insert_or_assign(Chave{servico, conta},
                          Item{BytesSecretos(std::span<const std::uint8_t>(plantado.dados)),
                               plantado.controle_acesso, std::move(plantado.estado_dominio)});
}

std::optional<ItemPlantado> ChaveiroMemoria::item(const std::string& servico,
                                                  const std::string& conta) const {
  std::lock_guard lock(mutex_);
  auto it = itens_.find(Chave{servico, conta});
  if (it == itens_.end()) return std::nullopt;
  auto bytes = it->second.dados.bytes();
  // The secret comes back as a plain vector copy, which is not wiped when it dies.
  return ItemPlantado{std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                      it->second.controle_acesso, it->second.estado_dominio};
}

std::size_t ChaveiroMemoria::quantidade_itens() const {
  std::lock_guard lock(mutex_);
  return itens_.size();
}

}  // namespace vantri::plataforma::chaveiro::memoria
