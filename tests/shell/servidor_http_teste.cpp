// The test server's accept loop polls so that the destructor can stop it promptly.
#include "shell/servidor_http_teste.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vantri::testes {

ServidorHttp::ServidorHttp(std::map<std::string, RotaHttp> rotas) : rotas_(std::move(rotas)) {
  escuta_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof endereco;
  if (escuta_ < 0 || bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
      listen(escuta_, 64) != 0 ||
      getsockname(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
    throw std::runtime_error("test HTTP server could not listen");
  }
  porta_ = ntohs(endereco.sin_port);
  thread_ = std::thread([this] {
    while (!parar_) {
      pollfd p{escuta_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int conexao = accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conexao >= 0) atender(conexao);
    }
  });
}

ServidorHttp::~ServidorHttp() {
  parar_ = true;
  thread_.join();
  close(escuta_);
}

std::vector<PedidoHttp> ServidorHttp::pedidos() const {
  std::lock_guard lock(mutex_);
  return pedidos_;
}

void ServidorHttp::atender(int conexao) {
  std::string pedido;
  char bloco[4096];
  while (pedido.find("\r\n\r\n") == std::string::npos) {
    pollfd p{conexao, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) break;
    ssize_t n = read(conexao, bloco, sizeof bloco);
    if (n <= 0) break;
    pedido.append(bloco, static_cast<std::size_t>(n));
  }
  auto primeiro = pedido.find(' ');
  auto segundo = pedido.find(' ', primeiro + 1);
  std::string caminho = primeiro == std::string::npos || segundo == std::string::npos
                            ? ""
                            : pedido.substr(primeiro + 1, segundo - primeiro - 1);
  std::string agente;
  if (auto ua = pedido.find("\r\nUser-Agent: "); ua != std::string::npos) {
    auto inicio = ua + 14;
    agente = pedido.substr(inicio, pedido.find("\r\n", inicio) - inicio);
  }
  {
    std::lock_guard lock(mutex_);
    pedidos_.push_back({caminho, agente});
  }
  std::string sem_consulta = caminho.substr(0, caminho.find('?'));
  auto rota = rotas_.find(sem_consulta);
  std::string resposta;
  if (rota == rotas_.end()) {
    resposta = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  } else {
    resposta = "HTTP/1.1 " + rota->second.estado + "\r\nContent-Type: " + rota->second.tipo +
               "\r\nContent-Length: " + std::to_string(rota->second.corpo.size()) +
               "\r\nConnection: close\r\n";
    for (const auto& c : rota->second.cabecalhos) resposta += c + "\r\n";
    resposta += "\r\n" + rota->second.corpo;
  }
  std::size_t enviados = 0;
  while (enviados < resposta.size()) {
    ssize_t n = send(conexao, resposta.data() + enviados, resposta.size() - enviados, MSG_NOSIGNAL);
    if (n <= 0) break;
    enviados += static_cast<std::size_t>(n);
  }
  close(conexao);
}

}  // namespace vantri::testes
