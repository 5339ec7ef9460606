// Test application helpers; see app_teste.hpp.
#include "shell/app_teste.hpp"

#include <brotli/encode.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vantri::testes {

namespace shell = plataforma::shell;

std::vector<std::uint8_t> comprimir_brotli(const std::string& texto) {
  // Sized with BrotliEncoderMaxCompressedSize plus a margin, so the whole stream fits in one call.
  std::vector<std::uint8_t> saida(BrotliEncoderMaxCompressedSize(texto.size()) + 64);
  // tamanho goes in as the buffer's capacity and comes back as the number of bytes written; resize
  // then trims the vector to that.
  std::size_t tamanho = saida.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                        texto.size(), reinterpret_cast<const std::uint8_t*>(texto.data()), &tamanho,
                        saida.data());
  saida.resize(tamanho);
  return saida;
}

// Every field is spelled out; empty callbacks and nullopt sizes leave navigation, downloads, media
// requests and limits to the shell.
shell::AtributosJanela janela_local(std::string rotulo, std::string caminho) {
  return shell::AtributosJanela{.rotulo = std::move(rotulo),
                                .conteudo = shell::PaginaLocal{std::move(caminho)},
                                .titulo = "Vantri",
                                .tamanho_interno = {800, 600},
                                .largura_minima = std::nullopt,
                                .altura_minima = std::nullopt,
                                .redimensionavel = true,
                                .agente_usuario = std::nullopt,
                                .ao_navegar = {},
                                .ao_baixar = {},
                                .ao_pedir_midia = {}};
}

// The pid separates parallel test processes and the steady-clock tick count separates runs within
// one process.
std::string identificador_unico() {
  const auto agora = std::chrono::steady_clock::now().time_since_epoch().count();
  return "ai.vantri.teste.p" + std::to_string(getpid()) + ".t" + std::to_string(agora);
}

shell::ConfiguracaoApp configuracao_teste(const std::string& identificador,
                                          const std::map<std::string, std::string>& paginas,
                                          PaginasEmbutidas& guardadas,
                                          const std::vector<std::string>& comandos,
                                          const std::map<std::string, std::uint64_t>& escopos) {
  shell::ConfiguracaoApp c;
  c.nome_produto = "Vantri";
  c.versao = "0.3.0";
  c.identificador = identificador;
  for (const auto& [caminho, html] : paginas) {
    // The bytes are stored in guardadas first and the Recurso is built from that stored vector, so
    // guardadas must outlive the configuration; map elements do not move when later keys are
    // added.
    guardadas.comprimidas[caminho] = comprimir_brotli(html);
    c.recursos.entradas[caminho] = shell::Recurso{guardadas.comprimidas[caminho]};
  }
  for (const auto& comando : comandos) {
    shell::AcessoComando acesso{
        shell::ConteudoLocal{}, {*plataforma::urlpattern::Glob::compile("main")}, {}, std::nullopt};
    if (auto e = escopos.find(comando); e != escopos.end()) {
      acesso.escopo = e->second;
      c.tabela_comandos.escopos_comando[e->second] =
          shell::EscopoComando{{Json{{"url", "https://*"}}}, {}};
    }
    // push_back rather than assignment, so a command listed twice ends up with two admissions.
    c.tabela_comandos.comandos_admitidos[comando].push_back(std::move(acesso));
  }
  return c;
}

std::expected<int, std::string> rodar_com_limite(shell::ConstrutorApp construtor,
                                                 shell::ConfiguracaoApp configuracao,
                                                 std::chrono::seconds limite) {
  struct Vigia {
    std::mutex mutex;
    std::condition_variable fim;
    bool acabou = false;
    std::optional<shell::ControleApp> app;
  };
  auto vigia = std::make_shared<Vigia>();
  // The builder's hook is wrapped: the wrapper first keeps a copy of ControleApp for the watchdog,
  // then runs the original hook, if any, and returns its result.
  auto gancho = std::move(construtor.gancho_);
  construtor.gancho_ = [vigia, gancho = std::move(gancho)](
                           shell::ControleApp app) mutable -> std::expected<void, std::string> {
    {
      std::lock_guard lock(vigia->mutex);
      // Stored under the mutex, because the watchdog thread reads app under the same lock.
      vigia->app = app;
    }
    return gancho ? gancho(std::move(app)) : std::expected<void, std::string>{};
  };
  std::thread relogio([vigia, limite] {
    std::unique_lock lock(vigia->mutex);
    // wait_for returns false only when limite passed without acabou; sair(124) is called only if
    // the hook has already handed over a control, and under the lock, so it cannot race the reset
    // below.
    if (!vigia->fim.wait_for(lock, limite, [&] { return vigia->acabou; }) && vigia->app) {
      vigia->app->sair(124);
    }
  });
  // Blocks the calling thread until the application ends, whether on its own or through the
  // watchdog's sair.
  auto resultado = shell::rodar_app(std::move(construtor), std::move(configuracao));
  {
    std::lock_guard lock(vigia->mutex);
    vigia->acabou = true;
    // acabou is set and the control dropped before the notify, so a watchdog that wakes late never
    // calls sair on a finished app.
    vigia->app.reset();
  }
  vigia->fim.notify_all();
  // Joined before returning, so the watchdog never outlives this call.
  relogio.join();
  return resultado;
}

}  // namespace vantri::testes
