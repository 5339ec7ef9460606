// The download handler: what it remembers, what it reveals, and that it never stops a download.
#include "app/tratar_download.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "app/falha_alocacao.hpp"
#include "app/nucleo_teste.hpp"
#include "app/pasta_temporaria.hpp"

namespace vantri::app {
namespace {

namespace shell = plataforma::shell;
using plataforma::url::Url;

constexpr const char* URL_RELATORIO = "https://vantri.ai/exportar/relatorio.pdf";

class TratarDownload : public testing::Test {
 protected:
  // Raises the request as the shell would, with `destino` as its proposal.
  bool solicitar(const char* url, std::filesystem::path destino) {
    // The event is built as a variant holding the request; after the handler runs, the check below
    // requires that the proposed destination is left exactly as given, so the handler only
    // observes the request.
    shell::EventoDownload evento = shell::DownloadSolicitado{*Url::parse(url), destino};
    // Every test expects true here, meaning the download is allowed to go ahead whatever the
    // handler remembered or failed to remember.
    bool resposta = tratar_download(t.app, mapa, webview, evento);
    EXPECT_EQ(std::get<shell::DownloadSolicitado>(evento).destino, destino)
        << "destination changed";
    return resposta;
  }
  bool concluir(const char* url, bool sucesso,
                std::optional<std::filesystem::path> caminho = std::nullopt) {
    // The completion carries an optional path and a success flag; the path defaults to none, so
    // most tests rely on the handler using only the destination it remembered at request time.
    shell::EventoDownload evento = shell::DownloadConcluido{*Url::parse(url), caminho, sucesso};
    return tratar_download(t.app, mapa, webview, evento);
  }
  // Writes a real file under the temporary folder, creating parent directories first, because a
  // completion whose remembered file no longer exists reveals nothing.
  std::filesystem::path criar(const std::filesystem::path& nome) {
    auto caminho = pasta / nome;
    std::filesystem::create_directories(caminho.parent_path());
    std::ofstream(caminho) << "conteúdo";
    return caminho;
  }
  // The test system records each reveal it is asked for, so the size of this list counts reveals.
  const std::vector<std::filesystem::path>& revelados() { return t.sistema().itens_mostrados; }

  teste::AppTeste t;
  teste::PastaTemporaria pasta;
  MapaDownloads mapa;
  shell::Webview webview{"main"};
};

TEST_F(TratarDownload, SucessoRevelaUmaVezOCaminhoCanonicoLembrado) {
  auto arquivo = criar("Downloads/relatorio.pdf");
  auto outro = criar("Downloads/outro.pdf");
  // The remembered destination goes through a link and a relative part; the reveal gets the
  // real path.
  std::filesystem::create_directory_symlink(pasta / "Downloads", pasta / "atalho");
  // The proposed path runs through the symlink and back out with "..", so revealing
  // canonical(arquivo) proves the handler resolves it to pasta/Downloads/relatorio.pdf; comparing
  // against canonical also absorbs any link in the temporary folder itself.
  EXPECT_TRUE(solicitar(URL_RELATORIO, pasta / "atalho/../atalho/relatorio.pdf"));
  // The completion points at outro, yet the single reveal below is arquivo.
  EXPECT_TRUE(concluir(URL_RELATORIO, true, outro));  // the event's own path is not used

  ASSERT_EQ(revelados().size(), 1u);
  EXPECT_EQ(revelados()[0], std::filesystem::canonical(arquivo));
  // A successful completion removes the URL's entry from the map.
  EXPECT_TRUE(mapa.destinos.empty());

  // Ending the same URL again without a new request must not reveal a second time.
  EXPECT_TRUE(concluir(URL_RELATORIO, true));  // a repeated end finds no entry
  EXPECT_EQ(revelados().size(), 1u);
}

TEST_F(TratarDownload, FalhaOuCancelamentoNaoRevelaENaoDeixaEntrada) {
  auto arquivo = criar("Downloads/relatorio.pdf");
  EXPECT_TRUE(solicitar(URL_RELATORIO, arquivo));
  // A failed end also drops the entry, so the success that follows finds nothing to reveal.
  EXPECT_TRUE(concluir(URL_RELATORIO, false));
  EXPECT_TRUE(mapa.destinos.empty());
  EXPECT_TRUE(concluir(URL_RELATORIO, true));
  EXPECT_TRUE(revelados().empty());
}

TEST_F(TratarDownload, DownloadsSobrepostosDaMesmaUrlCompartilhamUmaEntrada) {
  auto primeiro = criar("Downloads/relatorio.pdf");
  auto segundo = criar("Downloads/relatorio (1).pdf");
  solicitar(URL_RELATORIO, primeiro);
  // The map keeps one entry per URL, so the second request overwrites the first destination
  // instead of adding another.
  solicitar(URL_RELATORIO, segundo);
  EXPECT_EQ(mapa.destinos.size(), 1u);

  concluir(URL_RELATORIO, true);  // the first to end reveals the latest destination
  concluir(URL_RELATORIO, true);  // the other finds nothing
  ASSERT_EQ(revelados().size(), 1u);
  EXPECT_EQ(revelados()[0], std::filesystem::canonical(segundo));
}

TEST_F(TratarDownload, UrlNuncaSolicitadaOuArquivoSumidoNaoRevelam) {
  auto arquivo = criar("Downloads/relatorio.pdf");
  // A URL with no entry reveals nothing even when the event names an existing file.
  EXPECT_TRUE(concluir("https://vantri.ai/nunca", true, arquivo));

  solicitar(URL_RELATORIO, arquivo);
  // The file vanishes between request and end; the entry is still removed and nothing is revealed.
  std::filesystem::remove(arquivo);
  EXPECT_TRUE(concluir(URL_RELATORIO, true));
  EXPECT_TRUE(mapa.destinos.empty());
  EXPECT_TRUE(revelados().empty());
}

TEST_F(TratarDownload, DownloadsDeUrlsDiferentesNaoSeMisturam) {
  auto a = criar("Downloads/a.pdf");
  auto b = criar("Downloads/b.pdf");
  solicitar("https://vantri.ai/a", a);
  solicitar("https://vantri.ai/b", b);
  concluir("https://vantri.ai/b", true);
  // A failure for a must not disturb the entry or the reveal for b.
  concluir("https://vantri.ai/a", false);
  ASSERT_EQ(revelados().size(), 1u);
  EXPECT_EQ(revelados()[0], std::filesystem::canonical(b));
}

TEST_F(TratarDownload, FalhaAoGuardarMarcaOMapaQuebradoSemDerrubarNada) {
  auto arquivo = criar("Downloads/relatorio.pdf");
  shell::EventoDownload evento = shell::DownloadSolicitado{*Url::parse(URL_RELATORIO), arquivo};
  bool resposta = false;
  {
    // Allocations fail only while this guard is in scope; the handler must absorb the failure, set
    // quebrado and still answer true.
    teste::AlocacoesFalham falham;
    resposta = tratar_download(t.app, mapa, webview, evento);
  }

  EXPECT_TRUE(resposta);
  EXPECT_TRUE(mapa.quebrado);
  EXPECT_TRUE(mapa.destinos.empty());
  // From then on nothing is remembered or revealed, and downloads still go ahead.
  EXPECT_TRUE(solicitar(URL_RELATORIO, arquivo));
  EXPECT_TRUE(concluir(URL_RELATORIO, true));
  EXPECT_TRUE(mapa.destinos.empty());
  EXPECT_TRUE(revelados().empty());
}

}  // namespace
}  // namespace vantri::app
