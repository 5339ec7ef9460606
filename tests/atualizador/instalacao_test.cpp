// Installing archives over a test bundle: a sound release replaces it whole; every hostile or
// broken archive is refused with the old bundle untouched and nothing written outside it.
#include "plataforma/atualizador/instalacao.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "atualizador/apoio.hpp"

namespace vantri::plataforma::atualizador {
namespace {

using teste::fs::path;

// Each test gets a fresh temporary directory holding raiz/vantri, a bundle whose program holds
// "old". A snapshot of that bundle is kept to compare against after refused installs.
class Instalacao : public ::testing::Test {
 protected:
  void SetUp() override {
    pacote_ = dir_.caminho() / "raiz" / "vantri";
    teste::criar_pacote(pacote_, "old");
    // The snapshot is taken once per test. The looping tests rely on every refused install leaving
    // the bundle equal to it.
    original_ = teste::retrato(pacote_);
  }

  std::expected<void, ErroAtualizador> instalar(const Json& entradas,
                                                LimitesExtracao limites = {}) {
    // Every call rewrites the same archive path, so the loops below reuse one file.
    auto arquivo = dir_.caminho() / "lancamento.tar.gz";
    teste::fazer_tar(arquivo, entradas);
    return instalar_arquivo(arquivo, limites);
  }
  std::expected<void, ErroAtualizador> instalar_arquivo(const path& arquivo,
                                                        LimitesExtracao limites = {}) {
    Descritor fd(::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC));
    // instalar_lancamento reads the archive through the open descriptor, not through its path.
    return instalar_lancamento(fd.get(), pacote_, limites);
  }
  // Only the bundle in its parent; nothing beside it, nothing above it.
  void espera_so_o_pacote() {
    // The +1 is the bundle's own entry in its parent's snapshot. Any other item beside it, such as
    // a leftover staging directory, breaks the equality.
    EXPECT_EQ(teste::retrato(dir_.caminho() / "raiz").size(), teste::retrato(pacote_).size() + 1);
    // "fora" sits beside raiz and is where every escaping case below tries to write.
    EXPECT_FALSE(teste::fs::exists(dir_.caminho() / "fora"));
  }

  teste::DiretorioTemporario dir_;
  path pacote_;
  std::map<std::string, std::string> original_;
};

// The base list arrives by value, so appending here leaves the caller's list intact for the next
// case.
Json com(Json entradas, std::initializer_list<Json> mais) {
  for (const auto& e : mais) entradas.push_back(e);
  return entradas;
}

TEST_F(Instalacao, ReplacesTheBundleWhole) {
  // The entries add a name with a leading "./", a relative symlink inside lib, and a symlink from
  // bin climbing into lib that still stays inside the bundle. They also add a hard link whose
  // target is named from the archive's root.
  auto r = instalar(com(teste::entradas_pacote("new"),
                        {{{"nome", "./lib/libx.so.1"}, {"conteudo", "lib"}},
                         {{"nome", "lib/libx.so"}, {"tipo", "link"}, {"alvo", "libx.so.1"}},
                         {{"nome", "bin/libx"}, {"tipo", "link"}, {"alvo", "../lib/libx.so.1"}},
                         {{"nome", "lib/copia"}, {"tipo", "rigido"}, {"alvo", "lib/libx.so.1"}}}));
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(teste::ler_arquivo(pacote_ / "bin/vantri"), "new");
  EXPECT_EQ(teste::ler_arquivo(pacote_ / "bin/libx"), "lib");
  EXPECT_EQ(teste::ler_arquivo(pacote_ / "lib/copia"), "lib");
  // Installed files must keep their archived modes; the program stays executable at 0755.
  EXPECT_TRUE(teste::fs::status(pacote_ / "bin/vantri").permissions() == teste::fs::perms(0755));
  espera_so_o_pacote();
}

TEST_F(Instalacao, RefusesHostileArchivesAndKeepsTheOldBundle) {
  const auto pacote = teste::entradas_pacote("new");
  const auto fora = (dir_.caminho() / "fora").string();
  struct Caso {
    const char* nome;
    Json entradas;
    LimitesExtracao limites = {};
  };
  // Each case adds one bad entry to an otherwise sound bundle, so the refusal comes from that
  // entry alone. The last case instead lacks the bundle layout. The size bomb writes 2 << 20 bytes
  // against a first limit of 1 << 20. The entry-count bomb sets a second limit of 4.
  const Caso casos[] = {
      {"climbing name", com(pacote, {{{"nome", "../fora"}, {"conteudo", "x"}}})},
      {"climbing inside a name", com(pacote, {{{"nome", "lib/../../fora"}, {"conteudo", "x"}}})},
      {"absolute name", com(pacote, {{{"nome", fora}, {"conteudo", "x"}}})},
      {"link to an absolute path",
       com(pacote, {{{"nome", "etc"}, {"tipo", "link"}, {"alvo", "/etc"}}})},
      {"link climbing out",
       com(pacote, {{{"nome", "lib/x"}, {"tipo", "link"}, {"alvo", "../../fora"}}})},
      {"chain of links climbing out",
       com(pacote, {{{"nome", "aqui"}, {"tipo", "link"}, {"alvo", "."}},
                    {{"nome", "sai"}, {"tipo", "link"}, {"alvo", "aqui/../fora"}}})},
      {"file written through a link",
       com(pacote, {{{"nome", "l"}, {"tipo", "link"}, {"alvo", "bin"}},
                    {{"nome", "l/outro"}, {"conteudo", "x"}}})},
      {"hard link to an outside file",
       com(pacote, {{{"nome", "senhas"}, {"tipo", "rigido"}, {"alvo", "/etc/passwd"}}})},
      {"hard link to a file not in it",
       com(pacote, {{{"nome", "h"}, {"tipo", "rigido"}, {"alvo", "lib/nada"}}})},
      {"character device", com(pacote, {{{"nome", "null"}, {"tipo", "char"}}})},
      {"FIFO", com(pacote, {{{"nome", "fila"}, {"tipo", "fifo"}}})},
      {"set-uid file", com(pacote, {{{"nome", "bin/su"}, {"conteudo", "x"}, {"modo", 04755}}})},
      {"set-gid directory", com(pacote, {{{"nome", "g"}, {"tipo", "dir"}, {"modo", 02755}}})},
      {"same file twice", com(pacote, {{{"nome", "bin/vantri"}, {"conteudo", "again"}}})},
      {"size bomb", com(pacote, {{{"nome", "zeros"}, {"tamanho", 2 << 20}}}), {1 << 20, 100}},
      {"entry-count bomb",
       com(pacote, {{{"nome", "a"}, {"tipo", "dir"}}, {{"nome", "b"}, {"tipo", "dir"}}}),
       {1 << 20, 4}},
      {"no bundle inside", Json::array({{{"nome", "bin/vantri"}, {"conteudo", "new"}}})},
  };
  // A refused install that left partial output would fail here and would also spoil the cases
  // after it.
  for (const auto& caso : casos) {
    EXPECT_FALSE(instalar(caso.entradas, caso.limites)) << caso.nome;
    EXPECT_EQ(teste::retrato(pacote_), original_) << caso.nome;
    espera_so_o_pacote();
  }
}

TEST_F(Instalacao, RefusesBrokenFiles) {
  auto bom = dir_.caminho() / "bom.tar.gz";
  // 100000 bytes of content make the compressed archive long enough that cutting it in half stops
  // it mid-stream.
  teste::fazer_tar(bom, teste::entradas_pacote(std::string(100000, 'n')));
  auto bytes = teste::ler_arquivo(bom);
  // The cases are no bytes, plain text, half of a valid gzip archive, and a bare "ustar" that is
  // not gzip at all.
  const std::pair<const char*, std::string> casos[] = {
      {"empty", ""},
      {"not an archive", "hello, this is not gzip"},
      {"truncated", bytes.substr(0, bytes.size() / 2)},
      {"plain tar", "ustar"},
  };
  for (const auto& [nome, conteudo] : casos) {
    auto arquivo = dir_.caminho() / "quebrado";
    teste::escrever_arquivo(arquivo, conteudo);
    EXPECT_FALSE(instalar_arquivo(arquivo)) << nome;
    EXPECT_EQ(teste::retrato(pacote_), original_) << nome;
    espera_so_o_pacote();
  }
}

TEST_F(Instalacao, RemovesWhatAKilledInstallLeft) {
  // This mimics a hidden directory that an interrupted install left beside the bundle. A later
  // successful install must also remove it.
  auto resto = dir_.caminho() / "raiz" / ".vantri.atualizacao-abc123";
  teste::criar_pacote(resto, "half");
  ASSERT_TRUE(instalar(teste::entradas_pacote("new")));
  EXPECT_FALSE(teste::fs::exists(resto));
  espera_so_o_pacote();
}

}  // namespace
}  // namespace vantri::plataforma::atualizador
