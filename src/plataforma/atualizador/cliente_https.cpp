// libcurl adapter. Every transfer is https-only, redirects included; the size cap is enforced in
// the write callback because CURLOPT_MAXFILESIZE does not stop a chunked body.
#include "plataforma/atualizador/cliente_https.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

namespace vantri::plataforma::atualizador {

namespace {

std::unexpected<ErroAtualizador> falha(std::string mensagem) {
  return std::unexpected(ErroAtualizador{std::move(mensagem)});
}

struct LiberaCurl {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberaLista {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Curl = std::unique_ptr<CURL, LiberaCurl>;
using ListaCabecalhos = std::unique_ptr<curl_slist, LiberaLista>;

// Where the body goes; returns false to abort the transfer.
struct Receptor {
  std::function<bool(const char*, std::size_t)> gravar;
  std::uint64_t recebidos = 0;
  std::uint64_t maximo = 0;
  bool excedeu = false;
};

std::size_t ao_receber(char* dados, std::size_t, std::size_t n, void* usuario) {
  auto* receptor = static_cast<Receptor*>(usuario);
  if (n > receptor->maximo - receptor->recebidos) {
    receptor->excedeu = true;
    return CURL_WRITEFUNC_ERROR;
  }
  receptor->recebidos += n;
  return receptor->gravar(dados, n) ? n : CURL_WRITEFUNC_ERROR;
}

// One GET with the common settings; returns the final HTTP status.
std::expected<long, ErroAtualizador> executar(const std::string& url, std::string_view aceitar,
                                              const OpcoesHttps& opcoes, Receptor& receptor,
                                              bool falhar_em_erro_http) {
  Curl curl(curl_easy_init());
  if (!curl) return falha("curl_easy_init failed");
  ListaCabecalhos cabecalhos(
      curl_slist_append(nullptr, ("Accept: " + std::string(aceitar)).c_str()));
  if (!cabecalhos) return falha("out of memory");
  CURL* c = curl.get();
  const auto& limites = opcoes.limites;
  bool ok = curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT,
                             static_cast<long>(limites.tempo_conexao.count())) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT,
                             static_cast<long>(limites.velocidade_minima)) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                             static_cast<long>(limites.tempo_lento.count())) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get()) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_USERAGENT, opcoes.agente_usuario.c_str()) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, nullptr) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_FAILONERROR, falhar_em_erro_http ? 1L : 0L) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, ao_receber) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &receptor) == CURLE_OK;
  if (ok && opcoes.ca_exclusiva) {
    // Debian's libcurl keeps its CA directory beside CAINFO; clear it to trust this CA alone.
    ok = curl_easy_setopt(c, CURLOPT_CAINFO, opcoes.ca_exclusiva->c_str()) == CURLE_OK &&
         curl_easy_setopt(c, CURLOPT_CAPATH, nullptr) == CURLE_OK;
  }
  if (!ok) return falha("libcurl refused an option");

  auto codigo = curl_easy_perform(c);
  if (receptor.excedeu) return falha("the answer is larger than allowed");
  if (codigo != CURLE_OK)
    return falha(std::string("transfer failed: ") + curl_easy_strerror(codigo));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace

std::expected<RespostaTexto, ErroAtualizador> obter_texto(const std::string& url,
                                                          std::string_view aceitar,
                                                          const OpcoesHttps& opcoes,
                                                          std::uint64_t maximo) {
  RespostaTexto resposta;
  Receptor receptor{[&](const char* dados, std::size_t n) {
                      resposta.corpo.append(dados, n);
                      return true;
                    },
                    0, maximo, false};
  auto status = executar(url, aceitar, opcoes, receptor, false);
  if (!status) return std::unexpected(status.error());
  resposta.status = *status;
  return resposta;
}

std::expected<void, ErroAtualizador> baixar_para_arquivo(const std::string& url,
                                                         std::string_view aceitar, int fd,
                                                         const OpcoesHttps& opcoes,
                                                         std::uint64_t maximo) {
  Receptor receptor{[fd](const char* dados, std::size_t n) {
                      while (n > 0) {
                        auto escritos = ::write(fd, dados, n);
                        if (escritos < 0 && errno == EINTR) continue;
                        if (escritos <= 0) return false;
                        dados += escritos;
                        n -= static_cast<std::size_t>(escritos);
                      }
                      return true;
                    },
                    0, maximo, false};
  auto status = executar(url, aceitar, opcoes, receptor, true);
  if (!status) return std::unexpected(status.error());
  if (*status < 200 || *status >= 300) return falha("unexpected HTTP status");
  return {};
}

}  // namespace vantri::plataforma::atualizador
