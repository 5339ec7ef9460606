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
#include <tuple>
#include <utility>

namespace vantri::teste {

// mkdtemp fills in the XXXXXX of the buffer in place and creates the directory; on failure the
// constructor throws, so no object exists with an empty path.
DiretorioTemporario::DiretorioTemporario() {
  std::string modelo = (fs::temp_directory_path() / "vantri-atualizador-XXXXXX").string();
  if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp");
  caminho_ = modelo;
}

// The error_code overload keeps the destructor from throwing; a tree that cannot be removed is
// simply left behind.
DiretorioTemporario::~DiretorioTemporario() {
  std::error_code erro;
  fs::remove_all(caminho_, erro);
}

// std::system returns a wait status; a normal exit yields its code (exit 3 gives 3), while death
// by a signal or a missing shell yields -1.
int executar(const std::string& comando) {
  int status = std::system(comando.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Wraps the path in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so a'b becomes 'a'\''b'.
std::string citar(const fs::path& caminho) {
  std::string saida = "'";
  for (char c : caminho.string()) saida += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return saida + "'";
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string rather than an
// exception.
std::string ler_arquivo(const fs::path& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Parent directories are created first and any existing file is truncated.
void escrever_arquivo(const fs::path& caminho, std::string_view conteudo) {
  fs::create_directories(caminho.parent_path());
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
}

// Standard Base64 with '=' padding. Example: "Ma" leaves two bytes, v = 0x4D6100, whose 6-bit
// groups 19, 22, 4 give "TWE" plus one '='.
std::string base64(std::string_view dados) {
  static constexpr char kAlfabeto[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string saida;
  std::size_t i = 0;
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(dados[k]); };
  // Each full group of three bytes becomes four characters; the loop stops with zero, one or two
  // bytes left over.
  for (; i + 2 < dados.size(); i += 3) {
    unsigned v = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
    for (int k = 18; k >= 0; k -= 6) saida += kAlfabeto[(v >> k) & 63];
  }
  // One leftover byte gives two characters and "=="; two leftover bytes give three characters and
  // one "=".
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

// Without VANTRI_SOURCE_DIR the path is resolved from the current directory.
fs::path fonte(std::string_view nome) {
  const char* raiz = std::getenv("VANTRI_SOURCE_DIR");
  return fs::path(raiz ? raiz : ".") / "tests" / "atualizador" / nome;
}

// -W makes a key without a password and -f overwrites existing files; the tool's output is
// discarded and any nonzero exit throws.
ChavesMinisign ChavesMinisign::gerar(const fs::path& diretorio) {
  ChavesMinisign chaves{diretorio / "chave.pub", diretorio / "chave.sec"};
  if (executar("minisign -G -W -f -p " + citar(chaves.publica) + " -s " + citar(chaves.secreta) +
               " >/dev/null 2>&1") != 0)
    throw std::runtime_error("minisign -G failed");
  return chaves;
}

// Encodes the entire public-key file, comment line included, as bytes.
std::string ChavesMinisign::publica_base64() const { return base64(ler_arquivo(publica)); }

// -l asks for a legacy signature when legado is set; every signature gets the trusted comment
// "release".
bool ChavesMinisign::assinar(const fs::path& arquivo, const fs::path& assinatura,
                             bool legado) const {
  return executar("minisign -S " + std::string(legado ? "-l " : "") + "-s " + citar(secreta) +
                  " -m " + citar(arquivo) + " -x " + citar(assinatura) + " -t 'release' " +
                  ">/dev/null 2>&1") == 0;
}

// The entry list is written as JSON beside the archive with a .json suffix for the script; it is
// removed only on success, since a failing script throws first.
void fazer_tar(const fs::path& saida, const Json& entradas) {
  auto lista = fs::path(saida.string() + ".json");
  escrever_arquivo(lista, entradas.dump());
  if (executar("python3 " + citar(fonte("fazer_tar.py")) + " " + citar(saida) + " " +
               citar(lista)) != 0)
    throw std::runtime_error("fazer_tar.py failed");
  fs::remove(lista);
}

// Three entries: the bin directory, the executable bin/vantri holding conteudo with mode 0755 (an
// octal literal, stored as the integer 493), and the share/vantri/bundle marker.
Json entradas_pacote(std::string_view conteudo) {
  return Json::array({
      {{"nome", "bin"}, {"tipo", "dir"}},
      {{"nome", "bin/vantri"}, {"conteudo", conteudo}, {"modo", 0755}},
      {{"nome", "share/vantri/bundle"}, {"conteudo", "bundle"}},
  });
}

// Lays out on disk the same two files as entradas_pacote, without setting the executable mode.
void criar_pacote(const fs::path& diretorio, std::string_view conteudo) {
  escrever_arquivo(diretorio / "bin/vantri", conteudo);
  escrever_arquivo(diretorio / "share/vantri/bundle", "bundle");
}

// A missing root gives an empty map; symlink_status lets a dangling link still count as present.
// Iteration does not follow directory links, and errors end it quietly through the error_code.
std::map<std::string, std::string> retrato(const fs::path& raiz) {
  std::map<std::string, std::string> saida;
  std::error_code erro;
  if (!fs::exists(fs::symlink_status(raiz, erro))) return saida;
  for (auto it = fs::recursive_directory_iterator(raiz, erro); it != fs::end(it);
       it.increment(erro)) {
    auto relativo = fs::relative(it->path(), raiz).string();
    auto estado = it->symlink_status();
    if (fs::is_symlink(estado)) {
      // Links are recorded by their target, not followed, so a changed target shows up as a
      // difference.
      saida[relativo] = "link:" + fs::read_symlink(it->path()).string();
    } else if (fs::is_directory(estado)) {
      saida[relativo] = "dir";
    } else {
      // Files are recorded by a hash of their content, so two snapshots compare equal when the
      // contents match, without holding the bytes.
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

namespace {

// Starts `python3 script args...` as a child that dies with the test, waits for it to write its
// port into `arquivo_porta`, and returns its pid and that port.
std::pair<pid_t, int> iniciar_python(const std::vector<std::string>& argumentos,
                                     const fs::path& arquivo_porta) {
  // A port file left by an earlier run is removed first, so the wait below only sees the new
  // child's port.
  fs::remove(arquivo_porta);
  // The argv pointers point into python and argumentos, both of which outlive the exec.
  std::vector<char*> argv;
  std::string python = "python3";
  argv.push_back(python.data());
  for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  // If execvp fails, the child leaves with status 127 instead of running the test's own code.
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that crashed
    ::execvp("python3", argv.data());
    ::_exit(127);
  }
  // Polls every 10 ms, at most 1000 times, for about ten seconds in all.
  for (int i = 0; i < 1000 && !fs::exists(arquivo_porta); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!fs::exists(arquivo_porta)) throw std::runtime_error(argumentos[0] + " did not start");
  return {pid, std::stoi(ler_arquivo(arquivo_porta))};
}

// SIGKILL is followed by waitpid so the child is reaped; a pid never set (-1) is skipped.
void encerrar(pid_t pid) {
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

}  // namespace

// An empty route table and an empty log exist before the server starts; it writes its port into
// raiz/porta.
Servidor::Servidor(const fs::path& raiz, const Certificados& c) : raiz_(raiz), log_(raiz / "log") {
  rotas(Json::object());
  escrever_arquivo(log_, "");
  std::tie(pid_, porta_) = iniciar_python(
      {fonte("servidor.py"), raiz, c.certificado, c.chave, raiz / "porta", log_}, raiz / "porta");
}

Servidor::~Servidor() { encerrar(pid_); }

// Writes a temporary file, then renames it over rotas.json, so a server reading at the same moment
// sees either the old table or the new one whole.
void Servidor::rotas(const Json& rotas) const {
  escrever_arquivo(raiz_ / "rotas.json.tmp", rotas.dump());
  fs::rename(raiz_ / "rotas.json.tmp", raiz_ / "rotas.json");
}

// The log holds one JSON object per line; empty lines are skipped.
std::vector<Json> Servidor::pedidos() const {
  std::vector<Json> saida;
  std::istringstream linhas(ler_arquivo(log_));
  for (std::string linha; std::getline(linhas, linha);)
    if (!linha.empty()) saida.push_back(Json::parse(linha));
  return saida;
}

}  // namespace vantri::teste

namespace vantri::teste {

// The proxy's arguments are its port file, its log, and the host and port it listens on.
ProxyConnect::ProxyConnect(const fs::path& raiz, int porta) : log_(raiz / "tuneis") {
  fs::create_directories(raiz);
  escrever_arquivo(log_, "");
  std::tie(pid_, porta_) = iniciar_python(
      {fonte("proxy_connect.py"), raiz / "porta", log_, "127.0.0.1", std::to_string(porta)},
      raiz / "porta");
}

ProxyConnect::~ProxyConnect() { encerrar(pid_); }

// Each nonempty log line is one tunnel target.
std::vector<std::string> ProxyConnect::tuneis() const {
  std::vector<std::string> saida;
  std::istringstream linhas(ler_arquivo(log_));
  for (std::string linha; std::getline(linhas, linha);)
    if (!linha.empty()) saida.push_back(linha);
  return saida;
}

// The keyfile sets mode manual, an empty ignore-hosts list and the https host and port; the
// variables are overwritten if already set.
void configurar_proxy_desktop(const fs::path& config, int porta) {
  escrever_arquivo(config / "glib-2.0/settings/keyfile",
                   "[system/proxy]\nmode='manual'\nignore-hosts=@as []\n\n"
                   "[system/proxy/https]\nhost='127.0.0.1'\nport=" +
                       std::to_string(porta) + "\n");
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
  ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
}

}  // namespace vantri::teste
