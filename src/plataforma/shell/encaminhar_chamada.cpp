// The gate's verdict decides whether any handler sees the call; a handler that throws or declines
// still leaves the page with an answer.
#include "plataforma/shell/encaminhar_chamada.hpp"

#include <exception>
#include <string>

#include "plataforma/shell/portao_comandos.hpp"

namespace vantri::plataforma::shell {

namespace {

constexpr std::string_view PREFIXO_PLUGIN = "plugin:";

std::string nao_encontrado(std::string_view comando) {
  return "Command " + std::string(comando) + " not found";
}

// Runs a handler; false when it declined the call or threw before taking its answer.
template <class F>
bool entregar(ChamadaPagina& chamada, F&& manipular) {
  // The handler's own verdict is returned unchanged when it does not throw.
  try {
    return manipular();
  } catch (const std::exception& e) {
    // A handler may throw after it has already answered, so the rejection is sent only when no
    // answer exists, keeping each call answered once.
    if (!chamada.respondedor.respondido()) {
      std::move(chamada.respondedor)
          .rejeitar(Json("command " + chamada.comando + " failed: " + e.what()));
    }
  } catch (...) {
    if (!chamada.respondedor.respondido()) {
      std::move(chamada.respondedor).rejeitar(Json("command " + chamada.comando + " failed"));
    }
  }
  // After an exception the call counts as handled, so the "not found" rejection below is never
  // added on top of the failure message.
  return true;
}

}  // namespace

void encaminhar_chamada(ChamadaPagina chamada, const TabelaComandos& tabela,
                        const BuscaPlugin& plugins, const ManipuladorComandos& manipulador) {
  // The gate runs before any routing, so a refused call reaches neither a plug-in nor the handler
  // and gets the gate's message.
  auto admissao = admitir_comando(tabela, chamada.comando, chamada.rotulo_janela, chamada.pagina);
  if (!admissao) {
    std::move(chamada.respondedor).rejeitar(Json(admissao.error()));
    return;
  }

  bool tratada = false;
  std::string_view nome = chamada.comando;
  if (nome.starts_with(PREFIXO_PLUGIN)) {
    // For example "plugin:fs|ler" gives plug-in "fs" and command "ler". A name with no '|', no
    // lookup function or an unknown plug-in stays unhandled and ends as "not found".
    std::string_view resto = nome.substr(PREFIXO_PLUGIN.size());
    auto barra = resto.find('|');
    if (barra != std::string_view::npos && plugins) {
      std::string nome_plugin(resto.substr(0, barra));
      std::string comando_plugin(resto.substr(barra + 1));
      if (Plugin* plugin = plugins(nome_plugin)) {
        tratada = entregar(chamada, [&] {
          return plugin->tratar_comando(chamada, comando_plugin, admissao->escopo);
        });
      }
    }
  } else if (manipulador) {
    // Only names without the prefix reach the program's handler; a prefixed name never falls back
    // to it.
    tratada = entregar(chamada, [&] { return manipulador(chamada); });
  }

  // This covers unmatched names and handlers that returned false without answering, while a
  // handler that answered but returned false is not answered twice.
  if (!tratada && !chamada.respondedor.respondido()) {
    std::move(chamada.respondedor).rejeitar(Json(nao_encontrado(chamada.comando)));
  }
}

}  // namespace vantri::plataforma::shell
