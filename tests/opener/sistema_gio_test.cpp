// The opener on the real desktop plumbing: GIO default handlers chosen through a test XDG setup,
// and FileManager1.ShowItems on a private session bus, with the folder fallback.
#include "plataforma/opener/sistema_gio.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/pasta_temporaria.hpp"
#include "opener/barramento_privado.hpp"

namespace vantri::plataforma::opener {
namespace {

using namespace std::chrono_literals;

// A missing file makes the stream fail at once, so this yields an empty vector; abertos() can be
// polled before the handler has written anything.
std::vector<std::string> linhas(const std::filesystem::path& arquivo) {
  std::vector<std::string> resultado;
  std::ifstream entrada(arquivo);
  for (std::string linha; std::getline(entrada, linha);) resultado.push_back(linha);
  return resultado;
}

// Runs the main context (where GDBus answers land) until `pronto` holds or time runs out.
template <class F>
bool esperar(F pronto, std::chrono::milliseconds limite = 5s) {
  auto fim = std::chrono::steady_clock::now() + limite;
  while (!pronto()) {
    // pronto is checked before the deadline, so a condition that already holds returns true
    // without pumping the loop.
    if (std::chrono::steady_clock::now() > fim) return false;
    // Drains every ready event without blocking; the short sleep after it lets child processes run
    // and write their logs.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// One private bus and one desktop for the whole binary: GIO reads both once per process.
class Desktop : public testing::Environment {
 public:
  void SetUp() override {
    barramento = std::make_unique<teste::BarramentoPrivado>();
    // Installed as the session bus before any test builds an opener, so D-Bus calls from the
    // opener reach this private daemon.
    barramento->usar_como_sessao();
    pasta = std::make_unique<teste::PastaTemporaria>();
    registro_abridor = *pasta / "abridor.log";

    // The default handler for web, mail and folders is a script that records its argument.
    auto abridor = *pasta / "abridor";
    // The script appends each argument on its own line to abridor.log, so abertos() gets one entry
    // per URI or path handed to the handler.
    std::ofstream(abridor) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << registro_abridor.string()
                           << "'\n";
    ::chmod(abridor.c_str(), 0755);
    std::filesystem::create_directories(*pasta / "dados/applications");
    std::filesystem::create_directories(*pasta / "config");
    // This empty folder is used for both XDG_DATA_DIRS and XDG_CONFIG_DIRS, so system-wide
    // applications and defaults are not consulted and only the test handler can be chosen.
    std::filesystem::create_directories(*pasta / "sistema");
    // %u passes one URI or path; MimeType must list each scheme and inode/directory for the
    // defaults below to be valid; NoDisplay keeps it out of menus.
    std::ofstream(*pasta / "dados/applications/vantri-abridor-teste.desktop")
        << "[Desktop Entry]\nType=Application\nName=Abridor de teste\nExec=" << abridor.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;"
           "inode/directory;\nNoDisplay=true\n";
    // Makes the script the default handler for the http, https and mailto schemes and for folders,
    // which is what the tests that open URLs or fall back to a folder rely on.
    std::ofstream(*pasta / "config/mimeapps.list")
        << "[Default Applications]\n"
           "x-scheme-handler/http=vantri-abridor-teste.desktop\n"
           "x-scheme-handler/https=vantri-abridor-teste.desktop\n"
           "x-scheme-handler/mailto=vantri-abridor-teste.desktop\n"
           "inode/directory=vantri-abridor-teste.desktop\n";
    ::setenv("XDG_DATA_HOME", (*pasta / "dados").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (*pasta / "config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (*pasta / "sistema").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (*pasta / "sistema").c_str(), 1);
  }
  // The folder is removed before the bus is stopped, the reverse of the order SetUp builds them
  // in.
  void TearDown() override {
    pasta.reset();
    barramento.reset();
  }

  static inline std::unique_ptr<teste::BarramentoPrivado> barramento;
  static inline std::unique_ptr<teste::PastaTemporaria> pasta;
  static inline std::filesystem::path registro_abridor;
};

// Registering at namespace scope makes gtest run SetUp before the first test and TearDown after
// the last; gtest owns the object, and the pointer is kept only to make the call happen during
// static initialization.
const auto* const ambiente = testing::AddGlobalTestEnvironment(new Desktop);

class SistemaGio : public testing::Test {
 protected:
  void SetUp() override {
    // Each test starts with an empty handler record; removing a file that is not there simply
    // returns false.
    std::filesystem::remove(Desktop::registro_abridor);
    downloads = pasta / "Downloads";
    std::filesystem::create_directories(downloads);
    // The accented letter and the space force percent-encoding in the ShowItems URI: ó becomes
    // %C3%B3 and the space %20.
    arquivo = downloads / "relatório final.pdf";
    std::ofstream(arquivo) << "pdf";
  }
  // Starts the stand-in file manager; "mudo" takes calls and never answers.
  std::unique_ptr<teste::Processo> gerenciador(bool mudo = false) {
    std::vector<std::string> argumentos{GERENCIADOR, (pasta / "gerenciador.log").string()};
    if (mudo) argumentos.push_back("mudo");
    auto processo = std::make_unique<teste::Processo>(argumentos);
    EXPECT_EQ(processo->ler_linha(), "pronto");
    return processo;
  }
  std::vector<std::string> abertos() { return linhas(Desktop::registro_abridor); }
  std::vector<std::string> mostrados() { return linhas(pasta / "gerenciador.log"); }
  // Built by plain concatenation, with no escaping of the folder path.
  std::string uri_pasta() { return "file://" + downloads.string(); }

  static constexpr const char* GERENCIADOR = VANTRI_GERENCIADOR_ARQUIVOS_TESTE;
  teste::PastaTemporaria pasta;
  std::filesystem::path downloads, arquivo;
};

TEST_F(SistemaGio, UrlVaiAoManipuladorPadraoDoEsquema) {
  auto opener = criar_opener();
  // The query and the fragment must reach the handler unchanged, with & and # kept as they are.
  ASSERT_TRUE(opener->abrir_url_externa("https://outro.example/a?b=1&c=2#d"));
  ASSERT_TRUE(opener->abrir_url_externa("mailto:alguem@example.com"));
  // The handler runs as a separate process, so the record is polled instead of being read right
  // away.
  ASSERT_TRUE(esperar([&] { return abertos().size() == 2; })) << "the handler never ran";
  EXPECT_EQ(abertos(), (std::vector<std::string>{"https://outro.example/a?b=1&c=2#d",
                                                 "mailto:alguem@example.com"}));
}

TEST_F(SistemaGio, EsquemaSemManipuladorEUmErro) {
  auto opener = criar_opener();
  // No desktop entry claims this scheme, so no default handler exists; naming an application that
  // is not installed also fails.
  EXPECT_FALSE(opener->abrir_url_externa("vantri-nada://x"));
  EXPECT_FALSE(opener->abrir_url_externa("https://a.example/", "nao-instalado"));
}

TEST_F(SistemaGio, RevelarPedeAoGerenciadorQueMostreOArquivo) {
  auto processo = gerenciador();
  auto opener = criar_opener();
  ASSERT_TRUE(opener->revelar_no_finder(arquivo));
  ASSERT_TRUE(esperar([&] { return mostrados().size() == 1; }));
  EXPECT_EQ(mostrados()[0], "ShowItems\t" + uri_pasta() + "/relat%C3%B3rio%20final.pdf\t");
  // Pumps the loop for 300 ms with no condition, so any late fallback would reach the handler and
  // show up in abertos().
  esperar([] { return false; }, 300ms);  // the answer has come; no fallback follows it
  EXPECT_TRUE(abertos().empty());
}

TEST_F(SistemaGio, SemGerenciadorAPastaEAbertaNoLugar) {
  // No file manager owns the name on the private bus, so the opener falls back to opening the
  // containing folder through the default handler.
  auto opener = criar_opener();
  ASSERT_TRUE(opener->revelar_no_finder(arquivo));
  ASSERT_TRUE(esperar([&] { return !abertos().empty(); }));
  EXPECT_EQ(abertos(), std::vector<std::string>{downloads.string()});  // GIO gives a local path
}

TEST_F(SistemaGio, GerenciadorQueNaoRespondeCaiNaPastaAposAEspera) {
  auto processo = gerenciador(/*mudo=*/true);
  // A 200 ms wait is given to the GIO system; the mute manager records the call but never replies,
  // so the folder is opened once that wait passes.
  Opener opener(criar_sistema_gio(200ms));
  ASSERT_TRUE(opener.revelar_no_finder(arquivo));
  ASSERT_TRUE(esperar([&] { return !abertos().empty(); }));
  EXPECT_EQ(mostrados().size(), 1u);
  EXPECT_EQ(abertos(), std::vector<std::string>{downloads.string()});  // GIO gives a local path
}

}  // namespace
}  // namespace vantri::plataforma::opener
