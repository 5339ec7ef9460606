// The access rules of the data-protection keychain, emulated over Secret Service items: which
// query may see or read which item, and with which status it is refused.
#include "plataforma/chaveiro/secret_service/chaveiro_secret_service.hpp"

#include "plataforma/chaveiro/secret_service/servico_secret.hpp"
#include "plataforma/chaveiro/secret_service/sodium.hpp"

namespace vantri::plataforma::chaveiro::secret_service {
namespace {

// The value of `protecao` on items bound to the enrolled biometrics.
constexpr const char* kProtecaoBiometria = "biometria-conjunto-atual";

Atributos filtro_de(const Consulta& consulta) {
  return {{kAtributoServico, consulta.servico}, {kAtributoConta, consulta.conta}};
}

// The digest of a context's current domain state, or none when it gives no state.
std::optional<std::string> resumo_estado(const biometria::Contexto& contexto) {
  auto estado = contexto.estado_dominio_politica();
  if (!estado) return std::nullopt;
  std::string resumo = resumo_hex(*estado);
  if (resumo.empty()) return std::nullopt;
  return resumo;
}

class ChaveiroSecretService final : public Chaveiro {
 public:
  explicit ChaveiroSecretService(OpcoesSecretService opcoes) : prazo_(opcoes.prazo) {}

  std::optional<ControleAcesso> criar_controle_acesso(Protecao protecao,
                                                      std::uint32_t flags) override {
    return ControleAcesso{protecao, flags};
  }

  OSStatus adicionar(const AtributosItem& item) override {
    const Consulta& consulta = item.consulta;
    auto sessao = SessaoSecret::abrir(prazo_);
    if (!sessao) return sessao.error();
    auto existentes = (*sessao)->buscar(filtro_de(consulta));
    if (!existentes) return existentes.error();
    if (!existentes->empty()) return kItemDuplicado;

    Atributos atributos = filtro_de(consulta);
    if (item.controle_acesso && (item.controle_acesso->flags & kBiometriaConjuntoAtual) != 0) {
      atributos[kAtributoProtecao] = kProtecaoBiometria;
      // Without a context (or a context without state) nothing is recorded and reads skip the
      // comparison: there is no other way to learn the enrolled set from here.
      if (consulta.contexto_autenticacao != nullptr) {
        if (auto resumo = resumo_estado(*consulta.contexto_autenticacao))
          atributos[kAtributoEstadoDominio] = *resumo;
      }
    }
    return (*sessao)->guardar(atributos, "Vantri " + consulta.servico + " " + consulta.conta,
                              item.dados);
  }

  ResultadoCopia copiar(const Consulta& consulta) override {
    ResultadoCopia resultado;
    auto sessao = SessaoSecret::abrir(prazo_);
    if (!sessao) return falha(sessao.error());
    auto encontrados = (*sessao)->buscar(filtro_de(consulta));
    if (!encontrados) return falha(encontrados.error());
    if (encontrados->empty()) return falha(kItemNaoEncontrado);
    const Atributos& item = encontrados->front();

    if (item.contains(kAtributoProtecao)) {
      if (OSStatus s = verificar_acesso(consulta, item); s != kSucesso) return falha(s);
    }
    if (consulta.retornar_dados) {
      auto dados = (*sessao)->ler(filtro_de(consulta));
      if (!dados) return falha(dados.error());
      if (!*dados) return falha(kItemNaoEncontrado);  // deleted between search and read
      resultado.dados = std::move(**dados);
    }
    resultado.status = kSucesso;
    resultado.atributos = consulta.retornar_atributos;
    return resultado;
  }

  OSStatus apagar(const Consulta& consulta) override {
    auto sessao = SessaoSecret::abrir(prazo_);
    if (!sessao) return sessao.error();
    auto apagou = (*sessao)->apagar(filtro_de(consulta));
    if (!apagou) return apagou.error();
    return *apagou ? kSucesso : kItemNaoEncontrado;
  }

  OSStatus copiar_bytes_aleatorios(std::span<std::uint8_t> destino) override {
    return preencher_aleatorio(destino) ? kSucesso : kComponenteInterno;
  }

 private:
  static ResultadoCopia falha(OSStatus status) {
    ResultadoCopia r;
    r.status = status;
    return r;
  }

  // The rules for a protected item: a search without interaction is refused outright; reading
  // its data needs an evaluated context whose enrolled set is still the recorded one.
  static OSStatus verificar_acesso(const Consulta& consulta, const Atributos& item) {
    const biometria::Contexto* contexto = consulta.contexto_autenticacao;
    const bool avaliado = contexto != nullptr && contexto->avaliado();
    if (contexto != nullptr && contexto->interacao_nao_permitida() && !avaliado)
      return kInteracaoNaoPermitida;
    if (!consulta.retornar_dados) return kSucesso;  // attributes need no authentication
    if (!avaliado) return kInteracaoNaoPermitida;   // this adapter never prompts by itself
    auto gravado = item.find(kAtributoEstadoDominio);
    if (gravado == item.end()) return kSucesso;
    auto atual = resumo_estado(*contexto);
    // A state that cannot be read now is not a changed one: refusing keeps the item, whereas
    // "not found" would make the vault erase it.
    if (!atual) return kAutenticacaoFalhou;
    return *atual == gravado->second ? kSucesso : kItemNaoEncontrado;
  }

  std::chrono::milliseconds prazo_;
};

}  // namespace

std::unique_ptr<Chaveiro> criar_chaveiro_secret_service(OpcoesSecretService opcoes) {
  return std::make_unique<ChaveiroSecretService>(opcoes);
}

}  // namespace vantri::plataforma::chaveiro::secret_service
