// A small HTTP/1.1 server for shell tests: fixed routes on 127.0.0.1 at a port the system picks,
// one request per connection, and a record of every request's path and User-Agent.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantri::testes {

struct RotaHttp {
  RotaHttp(std::string corpo_, std::string tipo_ = "text/html; charset=utf-8",
           std::vector<std::string> cabecalhos_ = {}, std::string estado_ = "200 OK")
      : corpo(std::move(corpo_)),
        tipo(std::move(tipo_)),
        cabecalhos(std::move(cabecalhos_)),
        estado(std::move(estado_)) {}
  std::string corpo;
  std::string tipo;
  std::vector<std::string> cabecalhos;  // extra "Name: value" lines
  std::string estado;                   // the status line's code and reason
};

struct PedidoHttp {
  std::string caminho;
  std::string agente_usuario;
};

class ServidorHttp {
 public:
  explicit ServidorHttp(std::map<std::string, RotaHttp> rotas);
  ~ServidorHttp();
  ServidorHttp(const ServidorHttp&) = delete;
  ServidorHttp& operator=(const ServidorHttp&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(porta_); }
  std::vector<PedidoHttp> pedidos() const;

 private:
  void atender(int conexao);

  std::map<std::string, RotaHttp> rotas_;
  int escuta_ = -1;
  int porta_ = 0;
  std::atomic<bool> parar_{false};
  mutable std::mutex mutex_;
  std::vector<PedidoHttp> pedidos_;
  std::thread thread_;
};

}  // namespace vantri::testes
