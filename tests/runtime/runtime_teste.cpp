// The task runtime: tasks and blocking work run where they should, failures stay inside their
// own work, the blocking pool grows up to its cap and shrinks when idle, and the runtime can be
// let go from inside its own threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "plataforma/runtime/runtime.hpp"

namespace vantri::plataforma::runtime {
namespace {

using namespace std::chrono_literals;

// A gate that blocked work waits on until the test opens it.
class Portao {
 public:
  void abrir() {
    {
      std::lock_guard lock(mutex_);
      aberto_ = true;
    }
    sinal_.notify_all();
  }
  void esperar() {
    std::unique_lock lock(mutex_);
    sinal_.wait(lock, [&] { return aberto_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable sinal_;
  bool aberto_ = false;
};

// Polls `condicao` until it holds or a generous deadline passes.
template <class F>
bool ate_que(F condicao) {
  const auto limite = std::chrono::steady_clock::now() + 20s;
  while (!condicao()) {
    if (std::chrono::steady_clock::now() > limite) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(Runtime, TarefasRodamForaDoChamadorEUmaQueLancaNaoParaAsOutras) {
  Runtime runtime({.trabalhadores = 2});
  std::promise<std::thread::id> onde;
  runtime.disparar_tarefa([] { throw std::runtime_error("falhou"); });
  runtime.disparar_tarefa([&] { onde.set_value(std::this_thread::get_id()); });
  auto futuro = onde.get_future();
  ASSERT_EQ(futuro.wait_for(20s), std::future_status::ready);
  EXPECT_NE(futuro.get(), std::this_thread::get_id());
}

TEST(Runtime, TrabalhoBloqueanteEntregaResultadoOuFalhaNumTrabalhador) {
  Runtime runtime;
  struct Visto {
    std::thread::id operacao, continuacao;
    std::expected<int, FalhaBloqueante> resultado = 0;
  };
  auto rodar = [&](std::move_only_function<int()> op) {
    auto visto = std::make_shared<Visto>();
    std::promise<void> fim;
    runtime.executar_bloqueante<int>(
        [op = std::move(op), visto]() mutable {
          visto->operacao = std::this_thread::get_id();
          return op();
        },
        [visto, &fim](std::expected<int, FalhaBloqueante> r) {
          visto->continuacao = std::this_thread::get_id();
          visto->resultado = std::move(r);
          fim.set_value();
        });
    EXPECT_EQ(fim.get_future().wait_for(20s), std::future_status::ready);
    return visto;
  };

  auto certo = rodar([] { return 42; });
  ASSERT_TRUE(certo->resultado.has_value());
  EXPECT_EQ(*certo->resultado, 42);
  EXPECT_NE(certo->operacao, certo->continuacao);
  EXPECT_NE(certo->operacao, std::this_thread::get_id());

  auto falho = rodar([]() -> int { throw std::runtime_error("sensor sumiu"); });
  ASSERT_FALSE(falho->resultado.has_value());
  EXPECT_EQ(falho->resultado.error().motivo, "sensor sumiu");

  // The process and the pool go on after a throw.
  auto depois = rodar([] { return 7; });
  EXPECT_EQ(depois->resultado.value_or(-1), 7);
}

TEST(Runtime, TrabalhoBloqueanteSemValor) {
  Runtime runtime;
  std::promise<bool> fim;
  std::atomic<bool> rodou = false;
  runtime.executar_bloqueante<void>(
      [&] { rodou = true; },
      [&](std::expected<void, FalhaBloqueante> r) { fim.set_value(r.has_value()); });
  auto f = fim.get_future();
  ASSERT_EQ(f.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(f.get());
  EXPECT_TRUE(rodou);
}

TEST(Runtime, PoolCresceAteOTetoComThreadsOcupadasEDepoisEncolhe) {
  Runtime runtime({.trabalhadores = 2,
                   .maximo_bloqueantes = 4,
                   .bloqueantes_ociosos = 1,
                   .tempo_ocioso = 50ms});
  Portao portao;
  std::atomic<int> iniciadas = 0, concluidas = 0;
  for (int i = 0; i < 6; ++i) {
    runtime.executar_bloqueante_bruto(
        [&] {
          ++iniciadas;
          portao.esperar();
        },
        [&](std::optional<FalhaBloqueante> falha) {
          if (!falha) ++concluidas;
        });
  }
  // Four threads block; the other two operations wait for one of them, none fails.
  ASSERT_TRUE(ate_que([&] { return iniciadas == 4; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(iniciadas, 4);
  EXPECT_EQ(runtime.threads_bloqueantes(), 4u);

  portao.abrir();
  ASSERT_TRUE(ate_que([&] { return concluidas == 6; }));
  // Idle threads beyond the allowance end.
  EXPECT_TRUE(ate_que([&] { return runtime.threads_bloqueantes() == 1; }))
      << runtime.threads_bloqueantes();
}

TEST(Runtime, EncerrarTerminaOTrabalhoBloqueanteNaFila) {
  std::atomic<int> concluidas = 0;
  {
    Runtime runtime({.trabalhadores = 1, .maximo_bloqueantes = 1});
    for (int i = 0; i < 5; ++i) {
      runtime.executar_bloqueante_bruto([] { std::this_thread::sleep_for(2ms); },
                                        [&](std::optional<FalhaBloqueante>) { ++concluidas; });
    }
  }
  EXPECT_EQ(concluidas, 5);
}

TEST(Runtime, UltimaReferenciaSoltaDentroDeUmaThreadPropria) {
  // A task and a blocking operation each hold the last reference when they end; neither may
  // try to join its own thread (which would end the process).
  for (int modo = 0; modo < 2; ++modo) {
    auto runtime = std::make_shared<Runtime>();
    std::promise<void> soltou;
    auto referencia = runtime;
    if (modo == 0) {
      runtime->disparar_tarefa([r = std::move(referencia), &soltou]() mutable {
        r.reset();
        soltou.set_value();
      });
    } else {
      runtime->executar_bloqueante_bruto(
          [r = std::move(referencia), &soltou]() mutable {
            std::this_thread::sleep_for(20ms);
            r.reset();
            soltou.set_value();
          },
          [](std::optional<FalhaBloqueante>) {});
    }
    runtime.reset();
    EXPECT_EQ(soltou.get_future().wait_for(20s), std::future_status::ready) << modo;
  }
}

}  // namespace
}  // namespace vantri::plataforma::runtime
