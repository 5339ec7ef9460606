// A keychain kept in memory, for tests: it follows the data-protection keychain's rules that the
// vault relies on and can be told to fail any kind of call. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "plataforma/chaveiro/chaveiro.hpp"

namespace vantri::plataforma::chaveiro::memoria {

// The kinds of call the fake tells apart, for forced answers and counts.
enum class Operacao {
  kAdicionar,       // adicionar
  kBuscar,          // copiar without retornar_dados (an existence probe)
  kLer,             // copiar with retornar_dados
  kApagar,          // apagar
  kAleatorio,       // copiar_bytes_aleatorios
  kControleAcesso,  // criar_controle_acesso
};
inline constexpr std::size_t kNumeroOperacoes = 6;

// What a test can plant directly, bypassing adicionar.
struct ItemPlantado {
  std::vector<std::uint8_t> dados;
  std::optional<ControleAcesso> controle_acesso;
  std::optional<std::vector<std::uint8_t>> estado_dominio;  // as recorded at the add
};

class ChaveiroMemoria final : public Chaveiro {
 public:
  ChaveiroMemoria();

  std::optional<ControleAcesso> criar_controle_acesso(Protecao protecao,
                                                      std::uint32_t flags) override;
  OSStatus adicionar(const AtributosItem& atributos) override;
  ResultadoCopia copiar(const Consulta& consulta) override;
  OSStatus apagar(const Consulta& consulta) override;
  OSStatus copiar_bytes_aleatorios(std::span<std::uint8_t> destino) override;

  // After `pular` ordinary calls of that kind, the next one answers `status` and does nothing
  // else (a forced 0 on kLer answers no data; on kControleAcesso any status makes it fail).
  void forcar(Operacao operacao, OSStatus status, std::size_t pular = 0);

  // How many calls of that kind were made.
  std::size_t contagem(Operacao operacao) const;

  // Test access to the stored items.
  void plantar(const std::string& servico, const std::string& conta, ItemPlantado item);
  std::optional<ItemPlantado> item(const std::string& servico, const std::string& conta) const;
  std::size_t quantidade_itens() const;

 private:
  struct Item {
    BytesSecretos dados;
    std::optional<ControleAcesso> controle_acesso;
    std::optional<std::vector<std::uint8_t>> estado_dominio;
  };
  struct Forcado {
    std::size_t pular = 0;
    OSStatus status = kSucesso;
  };
  using Chave = std::pair<std::string, std::string>;

  // Counts the call and answers the forced status if one is due. Needs the lock.
  std::optional<OSStatus> registrar_chamada(Operacao operacao);

  mutable std::mutex mutex_;
  std::map<Chave, Item> itens_;
  std::optional<Forcado> forcados_[kNumeroOperacoes];
  std::size_t contagens_[kNumeroOperacoes] = {};
  std::mt19937_64 gerador_;
};

}  // namespace vantri::plataforma::chaveiro::memoria
