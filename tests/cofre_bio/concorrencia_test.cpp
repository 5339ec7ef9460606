// Many calls at once: every one is answered exactly once, whatever the mix of commands.
#include <atomic>

#include "cofre_bio/fixture_cofre.hpp"

namespace vantri::testes {
namespace {

using ConcorrenciaCofre = CofreTeste;

// Counts answers across all calls so the test can wait for the last one.
class DestinoContado final : public shell::DestinoResposta {
 public:
  // Keeps references to the test's counter, mutex and condition variable, so those locals must
  // outlive every destination.
  DestinoContado(std::atomic<std::size_t>& total, std::mutex& mutex, std::condition_variable& sinal)
      : total_(total), mutex_(mutex), sinal_(sinal) {}
  void resolver(std::string) override { contar(); }
  void rejeitar(Json) override { contar(); }
  std::size_t respostas() const { return respostas_.load(); }

 private:
  // The total is raised under the mutex before notifying, so the waiting predicate cannot miss the
  // last increment.
  void contar() {
    ++respostas_;
    std::lock_guard lock(mutex_);
    ++total_;
    sinal_.notify_all();
  }
  std::atomic<std::size_t> respostas_{0};
  std::atomic<std::size_t>& total_;
  std::mutex& mutex_;
  std::condition_variable& sinal_;
};

// Calls rotate six ways: availability, unlock of the registered id, registration, delete of id
// "x", unreadable args (5), and unlock without an id.
TEST_F(ConcorrenciaCofre, DezMilChamadasMisturadasRespondidasUmaVezCada) {
  auto [id, segredo] = registrar();
  constexpr std::size_t kChamadas = 10'000;
  std::atomic<std::size_t> total{0};
  std::mutex mutex;
  std::condition_variable sinal;
  // Destinations are kept alive here so each per-call count can be checked after the wait.
  std::vector<std::shared_ptr<DestinoContado>> destinos;
  destinos.reserve(kChamadas);

  const Json args_validos = Json{{"args", Json{{"credId", id}}}};
  for (std::size_t i = 0; i < kChamadas; ++i) {
    destinos.push_back(std::make_shared<DestinoContado>(total, mutex, sinal));
    std::string comando;
    shell::CargaChamada carga = args_validos;
    switch (i % 6) {
      case 0:
        comando = "cofre_bio_disponivel";
        break;
      case 1:
        comando = "cofre_bio_avaliar";
        break;
      case 2:
        comando = "cofre_bio_registrar";
        break;
      case 3:
        comando = "cofre_bio_apagar";
        // The delete targets a different id, so the shared credential must survive.
        carga = Json{{"args", Json{{"credId", "x"}}}};
        break;
      case 4:
        comando = "cofre_bio_avaliar";
        carga = Json{{"args", 5}};
        break;  // unreadable
      case 5:
        comando = "cofre_bio_avaliar";
        carga = Json{{"args", Json::object()}};
        break;
    }
    auto chamada = nova_chamada(comando, std::move(carga), destinos.back());
    ASSERT_TRUE(cofre_bio::despachar_comando(chamada));
  }
  {
    std::unique_lock lock(mutex);
    // Waits up to two minutes for all 10,000 answers; the predicate is rechecked on every wakeup.
    ASSERT_TRUE(sinal.wait_for(lock, std::chrono::minutes(2), [&] { return total == kChamadas; }))
        << total << " respostas";
  }
  // Per-destination checks catch both a doubled answer and a missing one, which could cancel out
  // in the total.
  for (const auto& destino : destinos) EXPECT_EQ(destino->respostas(), 1u);
  // The shared credential was never erased by the others.
  EXPECT_TRUE(item_existe(id));
}

}  // namespace
}  // namespace vantri::testes
