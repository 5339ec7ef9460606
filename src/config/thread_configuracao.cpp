// The configuration thread: pthread, because the standard threads cannot choose a stack size.
#include "config/thread_configuracao.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>

namespace vantri::config {

namespace {

namespace shell = plataforma::shell;

// Passed to pthread_attr_setstacksize; the error message below names the same 8 MiB.
constexpr std::size_t kPilha = 8u * 1024 * 1024;

// What the configuration thread is given and what it gives back.
struct Montagem {
  shell::Recursos recursos;
  // A reference: the Montagem lives on montar_em_thread's stack, and the thread is joined before
  // that function returns.
  const MontadorConfiguracao& construir;
  std::optional<shell::ConfiguracaoApp> configuracao;
};

void relatar(const char* motivo) {
  std::fprintf(stderr, "a configuração não pôde ser montada: %s\n", motivo);
}

// Catches every exception, so none leaves the C thread start routine. A build error or exception
// is only printed, which leaves `configuracao` empty.
void* montar(void* dados) {
  pthread_setname_np(pthread_self(), "vantri-config");
  auto& montagem = *static_cast<Montagem*>(dados);
  try {
    auto configuracao = montagem.construir(std::move(montagem.recursos));
    if (configuracao) {
      montagem.configuracao = std::move(*configuracao);
    } else {
      relatar(configuracao.error().c_str());
    }
  } catch (const std::exception& e) {
    relatar(e.what());
  } catch (...) {
    relatar("falha desconhecida");
  }
  return nullptr;
}

}  // namespace

std::optional<shell::ConfiguracaoApp> montar_em_thread(shell::Recursos recursos,
                                                       const MontadorConfiguracao& construir) {
  // Passed to the thread by address; the join below keeps it alive for the thread's whole run.
  Montagem montagem{std::move(recursos), construir, std::nullopt};
  pthread_attr_t atributos;
  pthread_attr_init(&atributos);
  int erro = pthread_attr_setstacksize(&atributos, kPilha);
  pthread_t thread{};
  // The thread is created only if the stack size was accepted, so `erro` holds whichever of the
  // two calls failed.
  if (erro == 0) erro = pthread_create(&thread, &atributos, montar, &montagem);
  pthread_attr_destroy(&atributos);
  if (erro != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(erro));
    return std::nullopt;
  }
  // Reading `configuracao` only after the join means the thread has finished writing it.
  pthread_join(thread, nullptr);
  if (!montagem.configuracao) {
    std::fprintf(stderr, "a configuração gerada falhou durante a criação\n");
  }
  return std::move(montagem.configuracao);
}

}  // namespace vantri::config
