// The keychain port: generic-password items in the shape of the Security framework's SecItem
// calls, with its status numbers, and its source of random bytes. Adapters: an in-memory one for
// tests, and the Secret Service (libsecret) on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plataforma/biometria/biometria.hpp"

namespace vantri::plataforma::chaveiro {

// OSStatus values of the Security framework, kept with their numbers.
using OSStatus = std::int32_t;
inline constexpr OSStatus kSucesso = 0;                      // errSecSuccess
inline constexpr OSStatus kUsuarioCancelou = -128;           // errSecUserCanceled
inline constexpr OSStatus kParametro = -50;                  // errSecParam
inline constexpr OSStatus kAutenticacaoFalhou = -25293;      // errSecAuthFailed
inline constexpr OSStatus kItemDuplicado = -25299;           // errSecDuplicateItem
inline constexpr OSStatus kItemNaoEncontrado = -25300;       // errSecItemNotFound
inline constexpr OSStatus kInteracaoNaoPermitida = -25308;   // errSecInteractionNotAllowed
inline constexpr OSStatus kIndisponivel = -25291;            // errSecNotAvailable
inline constexpr OSStatus kComponenteInterno = -2070;        // errSecInternalComponent

// A byte buffer for secrets: wiped when it dies or is moved from.
class BytesSecretos {
 public:
  BytesSecretos() = default;
  explicit BytesSecretos(std::size_t tamanho) : bytes_(tamanho, 0) {}
  explicit BytesSecretos(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  BytesSecretos(BytesSecretos&& outro) noexcept : bytes_(std::move(outro.bytes_)) { outro.apagar(); }
  BytesSecretos& operator=(BytesSecretos&& outro) noexcept;
  BytesSecretos(const BytesSecretos&) = delete;
  BytesSecretos& operator=(const BytesSecretos&) = delete;
  ~BytesSecretos() { apagar(); }

  std::span<std::uint8_t> bytes() { return bytes_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  void apagar();  // overwrites every byte with zero (not optimised away)

 private:
  std::vector<std::uint8_t> bytes_;
};

// Protection classes and access-control flags the vault uses.
enum class Protecao { kQuandoSenhaDefinidaSomenteEsteDispositivo };
inline constexpr std::uint32_t kBiometriaConjuntoAtual = 8;  // kSecAccessControlBiometryCurrentSet

struct ControleAcesso {
  Protecao protecao = Protecao::kQuandoSenhaDefinidaSomenteEsteDispositivo;
  std::uint32_t flags = 0;
};

// A query (or the attributes of a new item): a generic password of the data-protection keychain,
// found by service and account, with the options of the SecItem dictionaries.
struct Consulta {
  std::string servico;                                         // kSecAttrService
  std::string conta;                                           // kSecAttrAccount
  bool chaveiro_protecao_dados = true;                         // kSecUseDataProtectionKeychain
  const biometria::Contexto* contexto_autenticacao = nullptr;  // kSecUseAuthenticationContext
  bool retornar_atributos = false;                             // kSecReturnAttributes
  bool retornar_dados = false;                                 // kSecReturnData
  bool limite_um = false;                                      // kSecMatchLimitOne
};

struct AtributosItem {
  Consulta consulta;
  std::optional<ControleAcesso> controle_acesso;  // kSecAttrAccessControl
  std::span<const std::uint8_t> dados;            // kSecValueData
};

struct ResultadoCopia {
  OSStatus status = kItemNaoEncontrado;
  std::optional<BytesSecretos> dados;  // with retornar_dados and status 0
  bool atributos = false;              // with retornar_atributos and status 0
};

class Chaveiro {
 public:
  virtual ~Chaveiro() = default;
  // SecAccessControlCreateWithFlags: none when it cannot be made.
  virtual std::optional<ControleAcesso> criar_controle_acesso(Protecao protecao,
                                                              std::uint32_t flags) = 0;
  virtual OSStatus adicionar(const AtributosItem& atributos) = 0;  // SecItemAdd
  virtual ResultadoCopia copiar(const Consulta& consulta) = 0;     // SecItemCopyMatching
  virtual OSStatus apagar(const Consulta& consulta) = 0;           // SecItemDelete
  // SecRandomCopyBytes: fills `destino` with random bytes; 0 on success.
  virtual OSStatus copiar_bytes_aleatorios(std::span<std::uint8_t> destino) = 0;
};

}  // namespace vantri::plataforma::chaveiro
