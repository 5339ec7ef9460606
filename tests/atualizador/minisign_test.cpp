// Signature checks against files signed by the real minisign tool: what verifies, what must not.
#include "plataforma/atualizador/minisign.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>

#include "atualizador/apoio.hpp"
#include "plataforma/atualizador/descritor.hpp"

namespace vantri::plataforma::atualizador {
namespace {

using teste::ler_arquivo;

class Minisign : public ::testing::Test {
 protected:
  // ASSERT here only returns from this function. If a signing fails, later files are never
  // written, and the tests then fail on them.
  static void SetUpTestSuite() {
    dir_ = new teste::DiretorioTemporario;
    teste::fs::create_directories(d() / "a");
    teste::fs::create_directories(d() / "b");
    chaves_ = new teste::ChavesMinisign(teste::ChavesMinisign::gerar(d() / "a"));
    outras_ = new teste::ChavesMinisign(teste::ChavesMinisign::gerar(d() / "b"));
    // The file is 300003 bytes: 300000 'x' followed by "fim". The "byte changed" case replaces its
    // first byte.
    teste::escrever_arquivo(d() / "arquivo", std::string(300000, 'x') + "fim");
    ASSERT_TRUE(chaves_->assinar(d() / "arquivo", d() / "ED.minisig"));
    // The same key signs the same file twice, once normally and once with legado=true, giving the
    // two signature forms tested below.
    ASSERT_TRUE(chaves_->assinar(d() / "arquivo", d() / "Ed.minisig", /*legado=*/true));
    ASSERT_TRUE(outras_->assinar(d() / "arquivo", d() / "outra.minisig"));
  }
  static void TearDownTestSuite() {
    delete chaves_;
    delete outras_;
    delete dir_;
  }
  static teste::fs::path d() { return dir_->caminho(); }

  // Verifies `arquivo` (bytes) with the signature text and the key; true when it verifies.
  static std::expected<void, ErroAtualizador> verificar(const std::string& arquivo,
                                                        const std::string& assinatura,
                                                        const teste::ChavesMinisign& chaves) {
    // Every call writes its candidate to the same path, so calls overwrite each other and must not
    // run in parallel.
    auto caminho = d() / "candidato";
    teste::escrever_arquivo(caminho, arquivo);
    // The key is parsed first, then the signature text; the first parse error is returned. The
    // file is opened and checked only when both parse.
    auto chave = ler_chave_publica_base64(chaves.publica_base64());
    if (!chave) return std::unexpected(chave.error());
    auto sig = ler_assinatura_lancamento(assinatura);
    if (!sig) return std::unexpected(sig.error());
    Descritor fd(::open(caminho.c_str(), O_RDONLY | O_CLOEXEC));
    return verificar_arquivo(fd.get(), *chave, *sig);
  }

  static inline teste::DiretorioTemporario* dir_ = nullptr;
  static inline teste::ChavesMinisign* chaves_ = nullptr;
  static inline teste::ChavesMinisign* outras_ = nullptr;
};

// Rebuilds the text with line `indice` (counting from 0) replaced by `nova`. Only lines ended by
// '\n' are kept. For example, "a\nb\nc" with indice 1 and "X" gives "a\nX\n".
std::string trocar_linha(const std::string& texto, int indice, const std::string& nova) {
  std::string saida;
  int i = 0;
  std::size_t inicio = 0;
  for (auto fim = texto.find('\n'); fim != std::string::npos; fim = texto.find('\n', inicio)) {
    saida += (i++ == indice ? nova : texto.substr(inicio, fim - inicio)) + "\n";
    inicio = fim + 1;
  }
  return saida;
}

TEST_F(Minisign, VerifiesWhatMinisignSignedAndNothingElse) {
  const auto arquivo = ler_arquivo(d() / "arquivo");
  const auto ed = ler_arquivo(d() / "ED.minisig");
  const auto legado = ler_arquivo(d() / "Ed.minisig");
  struct Caso {
    const char* nome;
    std::string arquivo, assinatura;
    bool valido;
  };
  const Caso casos[] = {
      {"prehashed, as text", arquivo, ed, true},
      {"prehashed, as Base64", arquivo, teste::base64(ed), true},
      {"legacy", arquivo, legado, true},
      {"file with a byte changed", "y" + arquivo.substr(1), ed, false},
      {"file with a byte added", arquivo + "\n", ed, false},
      {"legacy, file changed", arquivo.substr(1), legado, false},
      {"trusted comment changed", arquivo, trocar_linha(ed, 2, "trusted comment: release 9.9.9"),
       false},
      {"untrusted comment changed (not signed)", arquivo,
       trocar_linha(ed, 0, "untrusted comment: anything"), true},
      {"made with another key", arquivo, ler_arquivo(d() / "outra.minisig"), false},
      {"global signature missing", arquivo, ed.substr(0, ed.rfind('\n', ed.size() - 2) + 1), false},
      {"signature line cut short", arquivo, trocar_linha(ed, 1, ed.substr(ed.find('\n') + 1, 60)),
       false},
      {"empty", arquivo, "", false},
  };
  // Only whether verification succeeded is compared; which error is returned is not checked.
  for (const auto& caso : casos) {
    EXPECT_EQ(verificar(caso.arquivo, caso.assinatura, *chaves_).has_value(), caso.valido)
        << caso.nome;
  }
}

TEST_F(Minisign, AnotherKeyWithTheSameIdStillFails) {
  // Forge: the other key's file with this key's id, so only the signature check can refuse it.
  auto minha = ler_chave_publica_base64(chaves_->publica_base64());
  auto outra = ler_chave_publica_base64(outras_->publica_base64());
  ASSERT_TRUE(minha && outra);
  // Only the id is copied, so the key ids agree and the refusal has to come from the signature
  // itself.
  outra->id = minha->id;
  // ler_arquivo_assinatura takes the raw signature file text. ler_assinatura_lancamento, used in
  // verificar, also accepts that text in Base64.
  auto sig = ler_arquivo_assinatura(ler_arquivo(d() / "ED.minisig"));
  ASSERT_TRUE(sig);
  Descritor fd(::open((d() / "arquivo").c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(verificar_arquivo(fd.get(), *minha, *sig));
  EXPECT_FALSE(verificar_arquivo(fd.get(), *outra, *sig));
}

TEST_F(Minisign, PublicKeyIsParsedNotCounted) {
  const auto texto = ler_arquivo(chaves_->publica);
  // minisign writes the key id in its comment without leading zeros: 112 to 114 bytes.
  ASSERT_EQ(teste::base64(texto).size(), 152u);
  // This is everything after the comment line: the key line with its final break.
  auto linha_chave = texto.substr(texto.find('\n') + 1);
  struct Caso {
    const char* nome;
    std::string arquivo;
    bool valido;
  };
  // The cases change one thing each: line ends, the final break, the key's length by one
  // character, a missing comment line, the key line's first three characters with its length kept,
  // or text appended after the key.
  const Caso casos[] = {
      {"as minisign wrote it", texto, true},
      {"CRLF line ends", trocar_linha(texto, 0, texto.substr(0, texto.find('\n')) + "\r"), true},
      // A byte more or less still encodes to 152 Base64 characters most of the time.
      {"no final line break", texto.substr(0, texto.size() - 1), true},
      {"key one character short", texto.substr(0, texto.size() - 2) + "\n", false},
      {"key one character more", texto.substr(0, texto.size() - 1) + "A\n", false},
      {"no comment line", linha_chave, false},
      {"signature algorithm", trocar_linha(texto, 1, "RUQ" + linha_chave.substr(3, 53)), false},
      {"trailing text", texto + "junk\n", false},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(ler_chave_publica_base64(teste::base64(caso.arquivo)).has_value(), caso.valido)
        << caso.nome;
  }
  // Text that is not Base64 at all is refused before any key parsing.
  EXPECT_FALSE(ler_chave_publica_base64("not base64!"));
}

}  // namespace
}  // namespace vantri::plataforma::atualizador
