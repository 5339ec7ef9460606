// The configuration generator run on a copy of the repository's config/, web/ and icons/, each
// case with one fault: the build must stop with a message that names the file and the fault.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Passed unchanged as the generator's key argument on every run. The tests vary only the config
// files and the domain.
const char* const CHAVE =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNjNERDhGN0YyMkY0RTJGNQpSV1QxNHZRaWY0L2RZ"
    "eGdaUTVpMTNMdDdYSmRYTWszWXZZVXhUQUVxWWlIemNTLzc1cXFJRGRhVwo=";

// Reads the whole file as bytes; a missing file gives an empty string.
std::string ler(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GeradorConfiguracao : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, hence a modifiable string rather than a literal.
    std::string modelo = (fs::temp_directory_path() / "vantri-gerador-XXXXXX").string();
    ASSERT_NE(mkdtemp(modelo.data()), nullptr);
    raiz_ = modelo;
    const char* raiz_fonte = std::getenv("VANTRI_SOURCE_DIR");
    ASSERT_NE(raiz_fonte, nullptr) << "run through ctest, which sets VANTRI_SOURCE_DIR";
    const fs::path fonte = raiz_fonte;
    // The three directories are copied so cases can edit config/ without touching the source tree.
    // Relative references such as "../web" resolve inside the copy.
    for (const char* dir : {"config", "web", "icons"})
      fs::copy(fonte / dir, raiz_ / dir, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(raiz_); }

  // Replaces the one occurrence of `de` in `arquivo` (relative to config/).
  void trocar(const std::string& arquivo, const std::string& de, const std::string& para) {
    const auto caminho = raiz_ / "config" / arquivo;
    auto texto = ler(caminho);
    const auto pos = texto.find(de);
    ASSERT_NE(pos, std::string::npos) << de << " not in " << arquivo;
    texto.replace(pos, de.size(), para);
    // Truncates, so a replacement shorter than the original leaves no old bytes at the end.
    std::ofstream(caminho, std::ios::binary | std::ios::trunc) << texto;
  }

  // Runs the generator; returns its exit status and what it printed.
  std::pair<int, std::string> gerar(const std::string& dominio = "vantri.ai") {
    // Arguments are single-quoted, in this order: config dir, domain, key, output path. 2>&1
    // merges the error text into what the test reads. A double quote inside a domain passes
    // through literally.
    const auto comando = std::string("'") + GERADOR + "' '" + (raiz_ / "config").string() + "' '" +
                         dominio + "' '" + CHAVE + "' '" + saida().string() + "' 2>&1";
    FILE* p = popen(comando.c_str(), "r");
    std::string texto;
    std::array<char, 512> buffer;
    while (std::fgets(buffer.data(), buffer.size(), p)) texto += buffer.data();
    const int status = pclose(p);
    // A generator killed by a signal yields -1, so tests expecting 1 fail rather than matching by
    // accident.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, texto};
  }

  fs::path saida() const { return raiz_ / "gerada.hpp"; }
  fs::path raiz_;
};

TEST_F(GeradorConfiguracao, WritesTheTablesWithTheDomainFilledIn) {
  const auto [status, mensagem] = gerar("exemplo.test");
  ASSERT_EQ(status, 0) << mensagem;
  const auto tabelas = ler(saida());
  EXPECT_NE(tabelas.find("https://exemplo.test/desktop/atualizacao/{{target}}"), std::string::npos);
  EXPECT_NE(tabelas.find("\"https://*.exemplo.test/*\""), std::string::npos);
  // No placeholder survives, and the default domain appears nowhere once another domain is given.
  EXPECT_EQ(tabelas.find("@DOMINIO_SERVICO@"), std::string::npos);
  EXPECT_EQ(tabelas.find("vantri.ai"), std::string::npos);
}

TEST_F(GeradorConfiguracao, RefusesABadDomain) {
  // Each value is refused for a different reason: uppercase letters, no dot, an empty label, a
  // quote character, and the empty string.
  for (const char* dominio : {"Vantri.AI", "vantri", "vantri..ai", "vantri.ai\"", ""}) {
    const auto [status, mensagem] = gerar(dominio);
    EXPECT_NE(status, 0) << dominio;
    EXPECT_NE(mensagem.find("VANTRI_DOMINIO_SERVICO"), std::string::npos) << mensagem;
  }
}

struct Defeito {
  const char* arquivo;
  const char* de;
  const char* para;
  const char* mensagem;  // part of what the generator must say
};

// gtest prints parameters with this, so a failure names the file and the injected text instead of
// raw bytes.
void PrintTo(const Defeito& d, std::ostream* os) { *os << d.arquivo << ": " << d.para; }

class GeradorDefeito : public GeradorConfiguracao, public ::testing::WithParamInterface<Defeito> {};

TEST_P(GeradorDefeito, StopsNamingTheFileAndTheFault) {
  const auto& d = GetParam();
  trocar(d.arquivo, d.de, d.para);
  const auto [status, mensagem] = gerar();
  // The status must be exactly 1, not just nonzero.
  EXPECT_EQ(status, 1) << d.arquivo << ": " << d.para;
  EXPECT_NE(mensagem.find(fs::path(d.arquivo).filename().string()), std::string::npos) << mensagem;
  EXPECT_NE(mensagem.find(d.mensagem), std::string::npos) << mensagem;
  EXPECT_FALSE(fs::exists(saida())) << d.para;
}

// Each Defeito gives the file, the text to find, its replacement, and a fragment the message must
// contain. For example, "versao" 0.3 must produce a message mentioning /versao.
INSTANTIATE_TEST_SUITE_P(
    Arquivos, GeradorDefeito,
    ::testing::Values(
        Defeito{"aplicacao.json", "\"versao\": \"0.3.0\",", "\"versao\": \"0.3.0\", \"versão\": 1,",
                "unknown member"},
        Defeito{"aplicacao.json", "\"versao\": \"0.3.0\"", "\"versao\": \"0.3\"", "/versao"},
        Defeito{"aplicacao.json", "\"versao\": \"0.3.0\"", "\"versao\": 3", "expected a string"},
        Defeito{"aplicacao.json", "\"https://@DOMINIO_SERVICO@/desktop",
                "\"http://@DOMINIO_SERVICO@/desktop", "is not https"},
        Defeito{"aplicacao.json", "\"@CHAVE_PUBLICA_ATUALIZACAO@\"", "\"bm90IGEga2V5\"",
                "not a minisign public-key file"},
        Defeito{"aplicacao.json", "\"icons/icon.icns\"", "\"icons/icone.icns\"", "icone.icns"},
        Defeito{"aplicacao.json", "\"../web\"", "\"../src\"", "pasta_frontend"},
        Defeito{"aplicacao.json", "\"updater\": {", "\"atualizador\": {", "unknown member"},
        Defeito{"capacidade.json", "\"conteudo_local\": true", "\"conteudo_local\": \"sim\"",
                "expected true or false"},
        Defeito{"capacidade.json", "\"allow-cofre-bio-apagar\"", "\"allow-cofre-bio-apagr\"",
                "names no permission or set"},
        Defeito{"capacidade.json", "\"opener:allow-open-url\"", "\"openr:allow-open-url\"",
                "names no manifest"},
        Defeito{"capacidade.json", "\"https://@DOMINIO_SERVICO@/*\"",
                "\"https://@DOMINIO_SERVICO@/(*\"", "bad URL pattern"},
        Defeito{"permissoes/core-app.json", "\"manifesto\": \"core:app\",",
                "\"manifesto\": \"core:app\", \"manifesto\": \"core:app\",", "duplicate member"},
        Defeito{"permissoes/updater.json", "\"check\",", "\"check\", \"check\",",
                "duplicate permission \"allow-check\""},
        Defeito{"permissoes/updater.json", "\"allow-download-and-install\"", "\"allow-uninstall\"",
                "\"allow-uninstall\" names no permission"},
        Defeito{"permissoes/core.json", "\"core:tray:default\"", "\"core:trays:default\"",
                "\"core:trays:default\" names no permission"},
        Defeito{"permissoes/opener.json", "\"manifesto\": \"opener\"", "\"manifesto\": \"updater\"",
                "defined twice"},
        Defeito{"permissoes/opener.json", "\"nome\": \"allow-default-urls\"",
                "\"nome\": \"allow-open-url\"", "duplicate permission \"allow-open-url\""},
        Defeito{"permissoes/opener.json", "\"escopo\": {", "\"escopo\": {\"permitido\": [],",
                "unknown member"}));

}  // namespace
