// A command call from a page, as the shell hands it to a handler, and the responder that answers
// the page exactly once. Thread-safe to answer from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plataforma/json/json.hpp"
#include "plataforma/shell/configuracao_app.hpp"
#include "plataforma/shell/controle_app.hpp"
#include "plataforma/url/url.hpp"

namespace vantri::plataforma::shell {

// The call's arguments: a JSON value, or a raw byte payload.
using CargaChamada = std::variant<Json, std::vector<std::uint8_t>>;

// The page that called: the application's local content, or a remote page with its URL.
using OrigemPagina = std::variant<ConteudoLocal, url::Url>;

// Where an answer goes. The bridge implements it; tests implement it too.
class DestinoResposta {
 public:
  virtual ~DestinoResposta() = default;
  // Exactly one of these is called, once, from any thread.
  virtual void resolver(std::string json_texto) = 0;  // the promise resolves with the parsed value
  virtual void rejeitar(Json valor) = 0;              // the promise rejects with the value itself
};

// Answers one call once. Move-only. A responder dropped without an answer rejects the call with
// a plain error text, so a page's promise never hangs.
class Respondedor {
 public:
  explicit Respondedor(std::shared_ptr<DestinoResposta> destino);
  Respondedor(Respondedor&&) noexcept;
  Respondedor& operator=(Respondedor&&) noexcept;
  Respondedor(const Respondedor&) = delete;
  Respondedor& operator=(const Respondedor&) = delete;
  ~Respondedor();

  void resolver(std::string json_texto) &&;
  void rejeitar(Json valor) &&;
  bool respondido() const { return destino_ == nullptr; }

 private:
  std::shared_ptr<DestinoResposta> destino_;
};

struct ChamadaPagina {
  std::string comando;
  CargaChamada argumentos;
  std::string rotulo_janela;
  OrigemPagina pagina;
  ControleApp app;
  Respondedor respondedor;
};

// The value stored under `chave` in the call's JSON arguments, or the shell's failure text:
// "command {} expected a value for key {} but the IPC call used a bytes payload" for a raw byte
// body, "command {} missing required key {}" when there is no such member.
std::expected<Json, std::string> ler_argumento(const ChamadaPagina& chamada,
                                               std::string_view comando, std::string_view chave);

}  // namespace vantri::plataforma::shell
