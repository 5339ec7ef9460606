// The updater's measuring program, driven by medir.sh: verifies one file the way an update does,
// or runs a whole check-download-verify-install against an endpoint, and prints the time taken.
// Usage: medir_atualizador verificar FILE SIGNATURE PUBLIC_KEY_FILE
//        medir_atualizador atualizar ENDPOINT CA_FILE PUBLIC_KEY_FILE BUNDLE
#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "plataforma/atualizador/atualizador.hpp"
#include "plataforma/atualizador/descritor.hpp"

namespace {

using namespace vantri::plataforma::atualizador;
namespace shell = vantri::plataforma::shell;

std::string ler(const char* caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Anonymous memory (heap, stacks) of this process now, from /proc/self/status: what the work itself
// holds, apart from the shared libraries' pages that peak RSS also counts.
std::string memoria_anonima() {
  std::ifstream status("/proc/self/status");
  for (std::string linha; std::getline(status, linha);)
    if (linha.starts_with("RssAnon:")) return linha.substr(8);
  return "?";
}

int verificar(const char* arquivo, const char* assinatura, const char* chave_publica) {
  auto chave = ler_arquivo_chave_publica(ler(chave_publica));
  auto sig = ler_arquivo_assinatura(ler(assinatura));
  if (!chave || !sig) return 2;
  auto inicio = std::chrono::steady_clock::now();
  Descritor fd(::open(arquivo, O_RDONLY | O_CLOEXEC));
  auto ok = verificar_arquivo(fd.get(), *chave, *sig);
  std::chrono::duration<double> s = std::chrono::steady_clock::now() - inicio;
  std::printf("%.6f\n", s.count());
  std::fprintf(stderr, "anon%s\n", memoria_anonima().c_str());
  return ok ? 0 : 1;
}

int atualizar(const char* endpoint, const char* ca, const char* chave_publica, const char* pacote) {
  shell::ConfiguracaoApp c;
  c.info_pacote.versao = *vantri::plataforma::semver::Version::parse("0.3.0");
  // The configured form of the key, Base64 of the file, is written beside it by medir.sh.
  std::string base64 = ler((std::string(chave_publica) + ".b64").c_str());
  while (!base64.empty() && (base64.back() == '\n' || base64.back() == '\r')) base64.pop_back();
  c.ajustes_plugins["updater"] = {{"endpoints", {endpoint}}, {"pubkey", base64}};
  OpcoesAtualizador opcoes;
  opcoes.ca_exclusiva = ca;
  opcoes.pacote = pacote;
  auto inicio = std::chrono::steady_clock::now();
  auto a = montar_atualizador(preparar_atualizador(c, opcoes));
  if (!a) return 2;
  auto lancamento = verificar_atualizacao(*a);
  if (!lancamento || !*lancamento) return 3;
  auto ok = baixar_e_instalar(*a, **lancamento);
  std::chrono::duration<double> s = std::chrono::steady_clock::now() - inicio;
  if (!ok) std::fprintf(stderr, "%s\n", ok.error().mensagem.c_str());
  std::printf("%.6f\n", s.count());
  std::fprintf(stderr, "anon%s\n", memoria_anonima().c_str());
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modo = argc > 1 ? argv[1] : "";
  if (modo == "verificar" && argc == 5) return verificar(argv[2], argv[3], argv[4]);
  if (modo == "atualizar" && argc == 6) return atualizar(argv[2], argv[3], argv[4], argv[5]);
  std::fprintf(stderr, "usage: medir_atualizador verificar|atualizar ...\n");
  return 2;
}
