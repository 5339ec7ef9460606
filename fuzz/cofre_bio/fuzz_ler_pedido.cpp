// Any bytes from the page: parsed as JSON and read as a request, as call arguments and as `args`.
// The reader must give a record or an error text, never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cofre_bio/pedido.hpp"
#include "plataforma/shell/chamada_pagina.hpp"

namespace {

void ler(vantri::Json argumentos) {
  namespace shell = vantri::plataforma::shell;
  shell::ChamadaPagina chamada{
      "cofre_bio_avaliar",    std::move(argumentos),       "main",
      shell::ConteudoLocal{}, shell::ControleApp(nullptr), shell::Respondedor(nullptr)};
  auto pedido = vantri::cofre_bio::ler_pedido(chamada, "cofre_bio_avaliar");
  // A failure always names the command.
  if (!pedido && pedido.error().find("cofre_bio_avaliar") == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  auto valor = vantri::Json::parse(dados, dados + tamanho, nullptr, /*allow_exceptions=*/false);
  if (valor.is_discarded()) return 0;
  ler(valor);
  ler(vantri::Json{{"args", std::move(valor)}});
  return 0;
}
