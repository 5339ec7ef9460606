// In-process cost of the native half of one bridge call: splitting the isolated script's message,
// reading the call, the frame's origin, the gate over a table shaped like the program's, and the
// answer envelope.
#include <benchmark/benchmark.h>

#include "plataforma/shell/mensagem_ponte.hpp"
#include "plataforma/shell/portao_comandos.hpp"

namespace {

using namespace vantri::plataforma;

shell::TabelaComandos tabela_do_programa() {
  shell::TabelaComandos t;
  for (const char* c : {"cofre_bio_apagar", "cofre_bio_avaliar", "cofre_bio_disponivel",
                        "cofre_bio_registrar", "plugin:opener|open_url"}) {
    auto& acessos = t.comandos_admitidos[c];
    acessos.push_back({shell::ConteudoLocal{}, {*urlpattern::Glob::compile("main")}, {}, {}});
    for (const char* p : {"https://vantri.ai", "https://vantri.ai/*", "https://*.vantri.ai",
                          "https://*.vantri.ai/*"}) {
      acessos.push_back({shell::PadraoRemoto{p, *urlpattern::UrlPattern::create(p)},
                         {*urlpattern::Glob::compile("main")},
                         {},
                         {}});
    }
  }
  return t;
}

constexpr std::string_view MENSAGEM =
    "https://conta.vantri.ai/app?src=desktop\n1\n42 "
    "{\"cmd\":\"cofre_bio_avaliar\",\"args\":{\"args\":{\"credId\":\"3q2-7wAAAAAAAAAAAAAAAA\","
    "\"motivo\":\"Desbloquear o cofre\"}}}";

void BM_ChamadaAteOPortao(benchmark::State& estado) {
  const auto tabela = tabela_do_programa();
  for (auto _ : estado) {
    auto mensagem = shell::separar_mensagem(MENSAGEM);
    auto origem = shell::origem_do_quadro(mensagem->href);
    auto chamada = shell::ler_chamada(mensagem->chamada);
    auto admissao = shell::admitir_comando(tabela, chamada->comando, "main", *origem);
    benchmark::DoNotOptimize(admissao);
  }
}
BENCHMARK(BM_ChamadaAteOPortao);

void BM_PortaoRecusaProvedor(benchmark::State& estado) {
  const auto tabela = tabela_do_programa();
  const shell::OrigemPagina pagina = *url::Url::parse("https://verificaidade.com.br/verificar");
  for (auto _ : estado) {
    benchmark::DoNotOptimize(shell::admitir_comando(tabela, "cofre_bio_avaliar", "main", pagina));
  }
}
BENCHMARK(BM_PortaoRecusaProvedor);

void BM_Envelope(benchmark::State& estado) {
  const std::string resposta = "{\"segredo\":\"" + std::string(43, 'A') + "\"}";
  for (auto _ : estado) benchmark::DoNotOptimize(shell::envelope_resolvido(resposta));
}
BENCHMARK(BM_Envelope);

}  // namespace
