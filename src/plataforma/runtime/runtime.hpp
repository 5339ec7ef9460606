// The asynchronous task runtime: a small pool of worker threads for tasks, and a separate pool for
// blocking work that grows on demand up to a cap and retires idle threads. A task that throws, or
// blocking work that throws, never takes the process down. Asio stays inside runtime.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace vantri::plataforma::runtime {

// Blocking work that threw, or that could not be run (no thread could be started, or the runtime
// is shutting down).
struct FalhaBloqueante {
  std::string motivo;
};

struct AjustesRuntime {
  std::size_t trabalhadores = 4;                  // worker threads for tasks
  std::size_t maximo_bloqueantes = 256;           // cap of the blocking pool
  std::size_t bloqueantes_ociosos = 2;            // idle blocking threads kept alive
  std::chrono::milliseconds tempo_ocioso{30000};  // idle time after which extra threads end
};

class Runtime {
 public:
  explicit Runtime(AjustesRuntime ajustes = {});
  // Stops accepting work, lets queued blocking work finish and joins every thread. Called from
  // one of the runtime's own threads, the joining happens on a thread of its own instead.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Schedules `tarefa` on a worker thread and returns at once. Nobody waits for it.
  void disparar_tarefa(std::move_only_function<void()> tarefa);

  // Runs `operacao` on a blocking-pool thread; when it ends, `continuacao` runs on a worker thread
  // with its result, or with a FalhaBloqueante when it threw or could not be started. The caller's
  // thread is never held while the operation runs.
  template <class T>
  void executar_bloqueante(
      std::move_only_function<T()> operacao,
      std::move_only_function<void(std::expected<T, FalhaBloqueante>)> continuacao) {
    auto resultado = std::make_shared<std::expected<T, FalhaBloqueante>>(
        std::unexpected(FalhaBloqueante{"a operação não terminou"}));
    executar_bloqueante_bruto(
        [op = std::move(operacao), resultado]() mutable {
          if constexpr (std::is_void_v<T>) {
            op();
            *resultado = {};
          } else {
            *resultado = op();
          }
        },
        [resultado, cont = std::move(continuacao)](std::optional<FalhaBloqueante> falha) mutable {
          if (falha) *resultado = std::unexpected(std::move(*falha));
          cont(std::move(*resultado));
        });
  }

  // Type-erased form: `operacao` on the blocking pool, then `continuacao` on a worker with the
  // failure, if `operacao` threw or never ran.
  void executar_bloqueante_bruto(
      std::move_only_function<void()> operacao,
      std::move_only_function<void(std::optional<FalhaBloqueante>)> continuacao);

  std::size_t threads_bloqueantes() const;  // live blocking-pool threads, for tests

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantri::plataforma::runtime
