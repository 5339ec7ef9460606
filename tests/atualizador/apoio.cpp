// Test fixtures of the updater's tests.
#include "atualizador/apoio.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vantri::teste {

DiretorioTemporario::DiretorioTemporario() {
  std::string modelo = (fs::temp_directory_path() / "vantri-atualizador-XXXXXX").string();
  if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp");
  caminho_ = modelo;
}

DiretorioTemporario::~DiretorioTemporario() {
  std::error_code erro;
  fs::remove_all(caminho_, erro);
}

int executar(const std::string& comando) {
  int status = std::system(comando.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string citar(const fs::path& caminho) {
  std::string saida = "'";
  for (char c : caminho.string()) saida += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return saida + "'";
}

std::string ler_arquivo(const fs::path& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void escrever_arquivo(const fs::path& caminho, std::string_view conteudo) {
  fs::create_directories(caminho.parent_path());
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
}

std::string base64(std::string_view dados) {
  static constexpr char kAlfabeto[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string saida;
  std::size_t i = 0;
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(dados[k]); };
  for (; i + 2 < dados.size(); i += 3) {
    unsigned v = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
    for (int k = 18; k >= 0; k -= 6) saida += kAlfabeto[(v >> k) & 63];
  }
  if (dados.size() - i == 1) {
    unsigned v = b(i) << 16;
    saida += std::string{kAlfabeto[v >> 18], kAlfabeto[(v >> 12) & 63], '=', '='};
  } else if (dados.size() - i == 2) {
    unsigned v = b(i) << 16 | b(i + 1) << 8;
    saida +=
        std::string{kAlfabeto[v >> 18], kAlfabeto[(v >> 12) & 63], kAlfabeto[(v >> 6) & 63], '='};
  }
  return saida;
}

fs::path fonte(std::string_view nome) {
  const char* raiz = std::getenv("VANTRI_SOURCE_DIR");
  return fs::path(raiz ? raiz : ".") / "tests" / "atualizador" / nome;
}

ChavesMinisign ChavesMinisign::gerar(const fs::path& diretorio) {
  ChavesMinisign chaves{diretorio / "chave.pub", diretorio / "chave.sec"};
  if (executar("minisign -G -W -f -p " + citar(chaves.publica) + " -s " + citar(chaves.secreta) +
               " >/dev/null 2>&1") != 0)
    throw std::runtime_error("minisign -G failed");
  return chaves;
}

std::string ChavesMinisign::publica_base64() const { return base64(ler_arquivo(publica)); }

bool ChavesMinisign::assinar(const fs::path& arquivo, const fs::path& assinatura,
                             bool legado) const {
  return executar("minisign -S " + std::string(legado ? "-l " : "") + "-s " + citar(secreta) +
                  " -m " + citar(arquivo) + " -x " + citar(assinatura) + " -t 'release' " +
                  ">/dev/null 2>&1") == 0;
}

void fazer_tar(const fs::path& saida, const Json& entradas) {
  auto lista = fs::path(saida.string() + ".json");
  escrever_arquivo(lista, entradas.dump());
  if (executar("python3 " + citar(fonte("fazer_tar.py")) + " " + citar(saida) + " " +
               citar(lista)) != 0)
    throw std::runtime_error("fazer_tar.py failed");
  fs::remove(lista);
}

Json entradas_pacote(std::string_view conteudo) {
  return Json::array({
      {{"nome", "bin"}, {"tipo", "dir"}},
      {{"nome", "bin/vantri"}, {"conteudo", conteudo}, {"modo", 0755}},
      {{"nome", "share/vantri/bundle"}, {"conteudo", "bundle"}},
  });
}

void criar_pacote(const fs::path& diretorio, std::string_view conteudo) {
  escrever_arquivo(diretorio / "bin/vantri", conteudo);
  escrever_arquivo(diretorio / "share/vantri/bundle", "bundle");
}

std::map<std::string, std::string> retrato(const fs::path& raiz) {
  std::map<std::string, std::string> saida;
  std::error_code erro;
  if (!fs::exists(fs::symlink_status(raiz, erro))) return saida;
  for (auto it = fs::recursive_directory_iterator(raiz, erro); it != fs::end(it);
       it.increment(erro)) {
    auto relativo = fs::relative(it->path(), raiz).string();
    auto estado = it->symlink_status();
    if (fs::is_symlink(estado)) {
      saida[relativo] = "link:" + fs::read_symlink(it->path()).string();
    } else if (fs::is_directory(estado)) {
      saida[relativo] = "dir";
    } else {
      saida[relativo] = "file:" + std::to_string(std::hash<std::string>{}(ler_arquivo(it->path())));
    }
  }
  return saida;
}

Certificados Certificados::gerar(const fs::path& d) {
  Certificados c{d / "ca.pem", d / "servidor.pem", d / "servidor.key"};
  escrever_arquivo(d / "ext.cnf", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
  std::string q = " >/dev/null 2>&1";
  bool ok = executar(
                "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                "-subj '/CN=Vantri Test CA' -days 2 -keyout " +
                citar(d / "ca.key") + " -out " + citar(c.ca) +
                " -addext basicConstraints=critical,CA:TRUE -addext "
                "keyUsage=critical,keyCertSign,cRLSign" +
                q) == 0 &&
            executar(
                "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                "-subj '/CN=127.0.0.1' -keyout " +
                citar(c.chave) + " -out " + citar(d / "servidor.csr") + q) == 0 &&
            executar("openssl x509 -req -days 2 -in " + citar(d / "servidor.csr") + " -CA " +
                     citar(c.ca) + " -CAkey " + citar(d / "ca.key") + " -CAcreateserial -out " +
                     citar(c.certificado) + " -extfile " + citar(d / "ext.cnf") + q) == 0;
  if (!ok) throw std::runtime_error("openssl failed");
  return c;
}

Servidor::Servidor(const fs::path& raiz, const Certificados& c) : raiz_(raiz), log_(raiz / "log") {
  auto arquivo_porta = raiz / "porta";
  rotas(Json::object());
  escrever_arquivo(log_, "");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that crashed
    ::execlp("python3", "python3", fonte("servidor.py").c_str(), raiz.c_str(),
             c.certificado.c_str(), c.chave.c_str(), arquivo_porta.c_str(), log_.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 1000 && !fs::exists(arquivo_porta); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  porta_ = std::stoi(ler_arquivo(arquivo_porta));
}

Servidor::~Servidor() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void Servidor::rotas(const Json& rotas) const {
  escrever_arquivo(raiz_ / "rotas.json.tmp", rotas.dump());
  fs::rename(raiz_ / "rotas.json.tmp", raiz_ / "rotas.json");
}

std::vector<Json> Servidor::pedidos() const {
  std::vector<Json> saida;
  std::istringstream linhas(ler_arquivo(log_));
  for (std::string linha; std::getline(linhas, linha);)
    if (!linha.empty()) saida.push_back(Json::parse(linha));
  return saida;
}

}  // namespace vantri::teste
