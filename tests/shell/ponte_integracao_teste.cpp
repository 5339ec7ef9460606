// The page bridge end to end in the real shell under Xvfb: an embedded page calls commands
// through window.vantri.invoke and reports what its promises did.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "plataforma/shell/chamada_pagina.hpp"
#include "shell/ambiente_grafico.hpp"
#include "shell/app_teste.hpp"

namespace vantri::testes {
namespace {

namespace shell = plataforma::shell;

class PonteIntegracao : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ambiente_ = new AmbienteGrafico(); }
  static void TearDownTestSuite() {
    delete ambiente_;
    ambiente_ = nullptr;
  }
  static AmbienteGrafico* ambiente_;
};
AmbienteGrafico* PonteIntegracao::ambiente_ = nullptr;

// A plug-in that answers "ping" with the scope it was given.
class PluginTeste : public shell::Plugin {
 public:
  std::string_view nome() const override { return "teste"; }
  bool tratar_comando(shell::ChamadaPagina& chamada, std::string_view comando,
                      const shell::EscopoComando* escopo) override {
    if (comando != "ping") return false;
    Json resposta = {{"escopo", escopo != nullptr ? Json(escopo->permitidos) : Json(nullptr)}};
    std::move(chamada.respondedor).resolver(resposta.dump());
    return true;
  }
};

// What the page reports, and the commands it may call.
struct Relato {
  std::mutex mutex;
  Json valor;
  std::atomic<int> chamadas_bytes{0};
};

shell::ManipuladorComandos manipulador(std::shared_ptr<Relato> relato) {
  return [relato](shell::ChamadaPagina& chamada) -> bool {
    const auto* args = std::get_if<Json>(&chamada.argumentos);
    if (chamada.comando == "eco") {
      std::move(chamada.respondedor).resolver(args != nullptr ? args->dump() : "null");
    } else if (chamada.comando == "eco_tarefa") {
      // Answered from a worker thread: the answer must still reach the page.
      chamada.app.disparar_tarefa([r = std::move(chamada.respondedor), a = *args]() mutable {
        std::move(r).resolver(a.dump());
      });
    } else if (chamada.comando == "recusar") {
      std::move(chamada.respondedor).rejeitar(Json{{"code", "erro"}, {"message", "falha interna"}});
    } else if (chamada.comando == "bytes") {
      const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&chamada.argumentos);
      ++relato->chamadas_bytes;
      std::move(chamada.respondedor).resolver(bytes != nullptr ? Json(*bytes).dump() : "\"json\"");
    } else if (chamada.comando == "lancar") {
      throw std::runtime_error("boom");
    } else if (chamada.comando == "relatar") {
      {
        std::lock_guard lock(relato->mutex);
        relato->valor = args != nullptr ? *args : Json();
      }
      std::move(chamada.respondedor).resolver("null");
      chamada.app.sair(0);
    } else {
      return false;
    }
    return true;
  };
}

constexpr const char* PAGINA = R"HTML(<!doctype html><html><body><script>
const casos = [];
async function caso(nome, f) {
  try { casos.push([nome, 'ok', await f()]); } catch (e) { casos.push([nome, 'erro', e]); }
}
(async () => {
  const v = window.vantri;
  await caso('eco', () => v.invoke('eco', {z: 1, a: [true, null, 'ç'], m: {b: 2.5}}));
  await caso('eco_tarefa', () => v.invoke('eco_tarefa', {x: 'y'}));
  await caso('recusar', () => v.invoke('recusar', {}));
  await caso('nao_encontrado', () => v.invoke('ninguem', {}));
  await caso('fora_da_tabela', () => v.invoke('cofre_secreto', {}));
  await caso('plugin', () => v.invoke('plugin:teste|ping', {}));
  await caso('plugin_outro', () => v.invoke('plugin:teste|pong', {}));
  await caso('lancar', () => v.invoke('lancar', {}));
  await caso('bytes', () => v.invoke('bytes', new Uint8Array([0, 1, 127, 128, 255])));
  await caso('bytes_buffer', () => v.invoke('bytes', new Uint8Array([9, 8]).buffer));
  await caso('funcao', () => v.invoke('eco', () => 1));
  await caso('grande', () => v.invoke('eco', {s: 'x'.repeat(10 * 1024 * 1024)}));
  let fundo = []; for (let i = 0; i < 200; i++) fundo = [fundo];
  await caso('profundo', () => v.invoke('eco', fundo));
  await caso('sem_nome', () => v.invoke('', {}));
  await caso('handler_visivel', async () => typeof (window.webkit && window.webkit.messageHandlers &&
                                                       window.webkit.messageHandlers.vantri));
  const muitas = [];
  for (let i = 0; i < 300; i++) muitas.push(v.invoke(i % 2 ? 'eco' : 'eco_tarefa', {i}));
  await caso('concorrentes', async () => (await Promise.all(muitas)).every((r, i) => r.i === i));
  const quadro = document.createElement('iframe');
  quadro.srcdoc = '<script>window.vantri.invoke("eco", {}).then(' +
      '(r) => parent.postMessage(["ok", r], "*"), (e) => parent.postMessage(["erro", e], "*"));<' +
      '/script>';
  await caso('quadro_srcdoc', () => new Promise((resolve, reject) => {
    window.addEventListener('message', (m) => m.data[0] === 'ok' ? resolve(m.data[1]) : reject(m.data[1]));
    document.body.appendChild(quadro);
  }));
  await v.invoke('relatar', casos);
})();
</script></body></html>)HTML";

TEST_F(PonteIntegracao, PaginaEmbutidaChamaComandosPelaPonte) {
  auto relato = std::make_shared<Relato>();
  PaginasEmbutidas guardadas;
  auto configuracao =
      configuracao_teste(identificador_unico(), {{"/index.html", PAGINA}}, guardadas,
                         {"eco", "eco_tarefa", "recusar", "ninguem", "plugin:teste|ping",
                          "plugin:teste|pong", "lancar", "bytes", "relatar"},
                         {{"plugin:teste|ping", 1}});
  shell::ConstrutorApp construtor;
  construtor.registrar_plugin(std::make_unique<PluginTeste>())
      .manipulador_comandos(manipulador(relato))
      .gancho_configuracao([](shell::ControleApp app) {
        return app.criar_janela_web(janela_local("main", "/index.html"));
      });

  auto status =
      rodar_com_limite(std::move(construtor), std::move(configuracao), std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value()) << status.error();
  ASSERT_EQ(*status, 0) << "the page never reported";

  std::map<std::string, std::pair<std::string, Json>> casos;
  for (const auto& c : relato->valor) casos[c[0]] = {c[1], c[2]};
  auto esperar = [&](const std::string& nome, const std::string& desfecho, const Json& valor) {
    ASSERT_TRUE(casos.contains(nome)) << nome;
    EXPECT_EQ(casos[nome].first, desfecho) << nome << ": " << casos[nome].second.dump();
    EXPECT_EQ(casos[nome].second, valor) << nome;
  };
  esperar("eco", "ok", Json::parse(R"({"a":[true,null,"ç"],"m":{"b":2.5},"z":1})"));
  esperar("eco_tarefa", "ok", Json{{"x", "y"}});
  esperar("recusar", "erro", Json{{"code", "erro"}, {"message", "falha interna"}});
  esperar("nao_encontrado", "erro", "Command ninguem not found");
  esperar("fora_da_tabela", "erro", "Command cofre_secreto not allowed by ACL");
  esperar("plugin", "ok", Json{{"escopo", Json::array({Json{{"url", "https://*"}}})}});
  esperar("plugin_outro", "erro", "Command plugin:teste|pong not found");
  esperar("lancar", "erro", "command lancar failed: boom");
  esperar("bytes", "ok", Json::array({0, 1, 127, 128, 255}));
  esperar("bytes_buffer", "ok", Json::array({9, 8}));
  esperar("funcao", "erro", "the payload must be a JSON value or bytes");
  esperar("profundo", "erro", "IPC call nests deeper than 64 levels");
  esperar("sem_nome", "erro", "the command must be a non-empty string");
  esperar("handler_visivel", "ok", "undefined");
  esperar("concorrentes", "ok", true);
  esperar("quadro_srcdoc", "erro", "Command eco not allowed by ACL");
  ASSERT_TRUE(casos.contains("grande"));
  EXPECT_EQ(casos["grande"].first, "erro");
  EXPECT_TRUE(casos["grande"].second.get<std::string>().starts_with("IPC call is too large"));
}

}  // namespace
}  // namespace vantri::testes
