// Credential ids, the keychain query of a credential's item, random bytes and erasing a
// credential.
#include "cofre_bio/credencial.hpp"

#include <system_error>

namespace vantri::cofre_bio {

namespace chaveiro = plataforma::chaveiro;

bool cred_id_valido(std::string_view id) {
  if (id.size() < 8 || id.size() > 64) return false;
  for (char c : id) {
    bool aceito = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
    if (!aceito) return false;
  }
  return true;
}

std::optional<chaveiro::BytesSecretos> bytes_aleatorios(chaveiro::Chaveiro& chaveiro,
                                                        std::size_t n) {
  chaveiro::BytesSecretos bytes(n);
  if (chaveiro.copiar_bytes_aleatorios(bytes.bytes()) != chaveiro::kSucesso) return std::nullopt;
  return bytes;
}

chaveiro::Consulta consulta_base(std::string_view servico, std::string_view conta) {
  chaveiro::Consulta consulta;
  consulta.servico = std::string(servico);
  consulta.conta = std::string(conta);
  consulta.chaveiro_protecao_dados = true;
  return consulta;
}

std::filesystem::path caminho_estado(const std::filesystem::path& base, std::string_view id) {
  return base / "cofre-bio" / (std::string(id) + ".estado");
}

void apagar_item(chaveiro::Chaveiro& chaveiro, const std::filesystem::path& base,
                 std::string_view id) {
  if (!cred_id_valido(id)) return;
  // A missing item or file is no error; neither is anything else here.
  chaveiro.apagar(consulta_base(SERVICO_COFRE, id));
  std::error_code ignorado;
  std::filesystem::remove(caminho_estado(base, id), ignorado);
}

}  // namespace vantri::cofre_bio
