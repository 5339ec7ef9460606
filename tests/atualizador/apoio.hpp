// Fixtures shared by the updater's tests: temporary directories, minisign keys made with the real
// tool, test archives, a test CA and a local https server, and snapshots of directory trees.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/json/json.hpp"

namespace vantri::teste {

namespace fs = std::filesystem;

class DiretorioTemporario {
 public:
  DiretorioTemporario();
  ~DiretorioTemporario();
  DiretorioTemporario(const DiretorioTemporario&) = delete;
  DiretorioTemporario& operator=(const DiretorioTemporario&) = delete;
  const fs::path& caminho() const { return caminho_; }

 private:
  fs::path caminho_;
};

// Runs `comando` with /bin/sh; its exit status.
int executar(const std::string& comando);
std::string citar(const fs::path& caminho);  // quoted for /bin/sh
std::string ler_arquivo(const fs::path& caminho);
void escrever_arquivo(const fs::path& caminho, std::string_view conteudo);
std::string base64(std::string_view dados);
fs::path fonte(std::string_view nome);  // a file beside these tests in the source tree

// A minisign key pair made with `minisign -G -W` in `diretorio`.
struct ChavesMinisign {
  fs::path publica, secreta;
  static ChavesMinisign gerar(const fs::path& diretorio);
  std::string publica_base64() const;  // the configured form: Base64 of the public-key file
  // Signs `arquivo` into `assinatura`; true on success.
  bool assinar(const fs::path& arquivo, const fs::path& assinatura, bool legado = false) const;
};

// A .tar.gz made by fazer_tar.py from its entry list.
void fazer_tar(const fs::path& saida, const Json& entradas);
// The entries of a minimal bundle whose program holds `conteudo`.
Json entradas_pacote(std::string_view conteudo);
// Creates a bundle directory holding `conteudo` as its program.
void criar_pacote(const fs::path& diretorio, std::string_view conteudo);

// Relative path -> kind and content (or link target) of every entry under `raiz`.
std::map<std::string, std::string> retrato(const fs::path& raiz);

// A test CA and a certificate for 127.0.0.1 signed by it, made with openssl.
struct Certificados {
  fs::path ca, certificado, chave;
  static Certificados gerar(const fs::path& diretorio);
};

// servidor.py on 127.0.0.1 with a free port; routes are set with rotas().
class Servidor {
 public:
  Servidor(const fs::path& raiz, const Certificados& certificados);
  ~Servidor();
  Servidor(const Servidor&) = delete;
  Servidor& operator=(const Servidor&) = delete;
  std::string base() const { return "https://127.0.0.1:" + std::to_string(porta_); }
  void rotas(const Json& rotas) const;
  // The requests so far: {"caminho", "accept"} each.
  std::vector<Json> pedidos() const;

 private:
  fs::path raiz_, log_;
  pid_t pid_ = -1;
  int porta_ = 0;
};

// proxy_connect.py on 127.0.0.1: a CONNECT-only proxy that logs each tunnel's "host:port".
// `porta` 0 picks a free port.
class ProxyConnect {
 public:
  ProxyConnect(const fs::path& raiz, int porta = 0);
  ~ProxyConnect();
  ProxyConnect(const ProxyConnect&) = delete;
  ProxyConnect& operator=(const ProxyConnect&) = delete;
  int porta() const { return porta_; }
  std::vector<std::string> tuneis() const;  // every CONNECT target so far

 private:
  fs::path log_;
  pid_t pid_ = -1;
  int porta_ = 0;
};

// Points GIO's default proxy resolver at a manual https proxy, as a GNOME desktop's proxy settings
// would: a GSettings keyfile backend under `config` (XDG_CONFIG_HOME) holding
// org.gnome.system.proxy with no ignored hosts. Call it before the process first uses GIO.
void configurar_proxy_desktop(const fs::path& config, int porta);

}  // namespace vantri::teste
