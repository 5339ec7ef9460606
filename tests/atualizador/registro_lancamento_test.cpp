// Reading release records: what is taken, from where, and what is an error.
#include "plataforma/atualizador/registro_lancamento.hpp"

#include <gtest/gtest.h>

namespace vantri::plataforma::atualizador {
namespace {

// The platform entry named by the second argument supplies url and signature. Version, notes and
// pub_date come from the top level. In the second record that entry is missing, so the top-level
// url is used, and the absent notes stay empty.
TEST(RegistroLancamento, TakesThePlatformEntryOrTheTopLevel) {
  auto r =
      ler_registro_lancamento(R"({"version":"1.2.0","notes":"n","pub_date":"2026-01-01T00:00:00Z",
      "url":"https://x/top.tar.gz","signature":"top",
      "platforms":{"linux-x86_64":{"url":"https://x/linux.tar.gz","signature":"sig"},
                   "darwin-x86_64":{"url":"https://x/mac.tar.gz","signature":"mac"}}})",
                              "linux-x86_64");
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(r->versao.to_string(), "1.2.0");
  EXPECT_EQ(r->notas, "n");
  EXPECT_EQ(r->data_publicacao, "2026-01-01T00:00:00Z");
  EXPECT_EQ(r->url.href(), "https://x/linux.tar.gz");
  EXPECT_EQ(r->assinatura, "sig");

  auto topo = ler_registro_lancamento(
      R"({"version":"1.2.0","url":"https://x/top.tar.gz","signature":"top",
          "platforms":{"darwin-x86_64":{"url":"https://x/mac.tar.gz","signature":"mac"}}})",
      "linux-x86_64");
  ASSERT_TRUE(topo);
  EXPECT_EQ(topo->url.href(), "https://x/top.tar.gz");
  EXPECT_FALSE(topo->notas);
}

TEST(RegistroLancamento, RefusesMalformedRecords) {
  // Each record fails for one reason: empty or non-object JSON, a missing signature or version, a
  // version that is not semver text, an http or unparsable url, or a wrongly typed field. Others
  // are a platforms value that is not an object, a platform entry without a signature that is not
  // completed from the top level, and a truncated object.
  const char* casos[] = {
      "",
      "null",
      "[]",
      R"({"version":"1.2.0","url":"https://x/a"})",
      R"({"url":"https://x/a","signature":"s"})",
      R"({"version":"um","url":"https://x/a","signature":"s"})",
      R"({"version":120,"url":"https://x/a","signature":"s"})",
      R"({"version":"1.2.0","url":"http://x/a","signature":"s"})",
      R"({"version":"1.2.0","url":"nada","signature":"s"})",
      R"({"version":"1.2.0","url":"https://x/a","signature":7})",
      R"({"version":"1.2.0","url":"https://x/a","signature":"s","notes":3})",
      R"({"version":"1.2.0","platforms":[],"url":"https://x/a","signature":"s"})",
      R"({"version":"1.2.0","platforms":{"linux-x86_64":"x"},"url":"https://x/a","signature":"s"})",
      R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://x/a"}},"signature":"s"})",
      R"({"version":"1.2.0","url":"https://x/a","signature":"s")",
  };
  // Every case uses the same platform key as the accepted records above.
  for (const char* caso : casos)
    EXPECT_FALSE(ler_registro_lancamento(caso, "linux-x86_64")) << caso;
}

}  // namespace
}  // namespace vantri::plataforma::atualizador
