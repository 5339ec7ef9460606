// Respondedor and ler_argumento: the parts of a page call that every handler uses.
#include "plataforma/shell/chamada_pagina.hpp"

#include <string>

namespace vantri::plataforma::shell {

Respondedor::Respondedor(std::shared_ptr<DestinoResposta> destino) : destino_(std::move(destino)) {}

Respondedor::Respondedor(Respondedor&& outro) noexcept : destino_(std::move(outro.destino_)) {}

// A responder that still holds an unanswered call rejects that call before taking the other's, so
// the earlier page's promise still settles. A self-move changes nothing.
Respondedor& Respondedor::operator=(Respondedor&& outro) noexcept {
  if (this != &outro) {
    if (destino_) destino_->rejeitar(Json("a chamada terminou sem resposta"));
    destino_ = std::move(outro.destino_);
  }
  return *this;
}

Respondedor::~Respondedor() {
  if (destino_) destino_->rejeitar(Json("a chamada terminou sem resposta"));
}

void Respondedor::resolver(std::string json_texto) && {
  // std::exchange clears destino_ before answering, so only the first answer is sent; later
  // answers and the destructor find null and do nothing.
  if (auto destino = std::exchange(destino_, nullptr)) destino->resolver(std::move(json_texto));
}

void Respondedor::rejeitar(Json valor) && {
  if (auto destino = std::exchange(destino_, nullptr)) destino->rejeitar(std::move(valor));
}

std::expected<Json, std::string> ler_argumento(const ChamadaPagina& chamada,
                                               std::string_view comando, std::string_view chave) {
  // A raw byte payload has no keys to read.
  const auto* json = std::get_if<Json>(&chamada.argumentos);
  if (json == nullptr) {
    return std::unexpected("command " + std::string(comando) + " expected a value for key " +
                           std::string(chave) + " but the IPC call used a bytes payload");
  }
  // A JSON value that is not an object gets the same missing-key error as an object without the
  // member.
  if (json->is_object()) {
    if (auto it = json->find(chave); it != json->end()) return *it;
  }
  return std::unexpected("command " + std::string(comando) + " missing required key " +
                         std::string(chave));
}

}  // namespace vantri::plataforma::shell
