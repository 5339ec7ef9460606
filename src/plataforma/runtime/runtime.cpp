// Runtime: Asio's thread pool runs tasks; a pool of our own runs blocking work, growing on demand
// up to a cap and letting threads beyond the idle allowance end after a while without work.
#include "plataforma/runtime/runtime.hpp"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vantri::plataforma::runtime {

namespace {

std::string descrever(std::exception_ptr erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "exceção desconhecida";
  }
}
}  // namespace

struct Runtime::Impl {
  explicit Impl(AjustesRuntime a) : ajustes(a), trabalhadores(a.trabalhadores) {}

  struct Trabalho {
    std::move_only_function<void()> operacao;
    std::move_only_function<void(std::optional<FalhaBloqueante>)> continuacao;
  };

  AjustesRuntime ajustes;
  asio::thread_pool trabalhadores;

  mutable std::mutex mutex;
  std::condition_variable sinal;
  std::deque<Trabalho> fila;
  std::unordered_map<std::thread::id, std::thread> threads;
  std::vector<std::thread> encerradas;  // ended on their own, to be joined
  std::size_t ociosos = 0;
  bool parando = false;

  void postar(std::move_only_function<void()> tarefa) {
    asio::post(trabalhadores, [t = std::move(tarefa)]() mutable {
      try {
        t();
      } catch (...) {
        // A task that throws ends alone; the runtime goes on.
      }
    });
  }

  void concluir(Trabalho& trabalho, std::optional<FalhaBloqueante> falha) {
    postar(
        [c = std::move(trabalho.continuacao), f = std::move(falha)]() mutable { c(std::move(f)); });
  }

  void laco() {
    std::unique_lock lock(mutex);
    for (;;) {
      ++ociosos;
      bool tem =
          sinal.wait_for(lock, ajustes.tempo_ocioso, [&] { return parando || !fila.empty(); });
      --ociosos;
      if (!tem && fila.empty() && !parando) {
        if (threads.size() > ajustes.bloqueantes_ociosos) break;  // retire
        continue;
      }
      if (fila.empty()) break;  // parando
      Trabalho trabalho = std::move(fila.front());
      fila.pop_front();
      lock.unlock();
      std::optional<FalhaBloqueante> falha;
      try {
        trabalho.operacao();
      } catch (...) {
        falha = FalhaBloqueante{descrever(std::current_exception())};
      }
      // Release what the operation captured before taking the lock again: its destructors may
      // submit work, or even drop the last reference to the runtime.
      trabalho.operacao = nullptr;
      concluir(trabalho, std::move(falha));
      lock.lock();
    }
    auto it = threads.find(std::this_thread::get_id());
    if (it != threads.end()) {
      encerradas.push_back(std::move(it->second));
      threads.erase(it);
    }
  }

  void submeter(Trabalho trabalho) {
    std::vector<std::thread> para_juntar;
    {
      std::lock_guard lock(mutex);
      para_juntar.swap(encerradas);
      if (parando) {
        concluir(trabalho, FalhaBloqueante{"o runtime está encerrando"});
      } else {
        fila.push_back(std::move(trabalho));
        if (ociosos < fila.size() && threads.size() < ajustes.maximo_bloqueantes) {
          try {
            std::thread t([this] { laco(); });
            threads.emplace(t.get_id(), std::move(t));
          } catch (const std::system_error&) {
            // Existing threads will get to the work; with none, it fails below.
          }
        }
        if (threads.empty()) {
          Trabalho t = std::move(fila.back());
          fila.pop_back();
          concluir(t, FalhaBloqueante{"nenhuma thread bloqueante pôde ser criada"});
        }
      }
    }
    sinal.notify_one();
    for (auto& t : para_juntar) t.join();
  }

  ~Impl() {
    {
      std::lock_guard lock(mutex);
      parando = true;
    }
    sinal.notify_all();
    // Work still queued runs to its end; then every blocking thread leaves.
    for (;;) {
      std::thread t;
      {
        std::lock_guard lock(mutex);
        if (!encerradas.empty()) {
          t = std::move(encerradas.back());
          encerradas.pop_back();
        } else if (threads.empty()) {
          break;
        }
      }
      if (t.joinable()) {
        t.join();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    trabalhadores.join();
  }

  bool numa_thread_propria() {
    if (trabalhadores.get_executor().running_in_this_thread()) return true;
    std::lock_guard lock(mutex);
    return threads.contains(std::this_thread::get_id());
  }
};

Runtime::Runtime(AjustesRuntime ajustes) : impl_(std::make_unique<Impl>(ajustes)) {}

Runtime::~Runtime() {
  // A thread cannot join itself: when the last owner lets go from inside a task or a blocking
  // operation, the shutdown moves to a thread of its own.
  if (impl_ && impl_->numa_thread_propria()) {
    std::thread([impl = std::move(impl_)]() mutable { impl.reset(); }).detach();
  }
}

void Runtime::disparar_tarefa(std::move_only_function<void()> tarefa) {
  impl_->postar(std::move(tarefa));
}

void Runtime::executar_bloqueante_bruto(
    std::move_only_function<void()> operacao,
    std::move_only_function<void(std::optional<FalhaBloqueante>)> continuacao) {
  impl_->submeter({std::move(operacao), std::move(continuacao)});
}

std::size_t Runtime::threads_bloqueantes() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->threads.size();
}

}  // namespace vantri::plataforma::runtime
