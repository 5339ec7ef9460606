// The Secret Service keychain adapter against a real gnome-keyring on a private session bus. Each
// scenario runs its adapter calls in a child process (see harness/filho.hpp) and checks the
// statuses that come back.
#include "plataforma/chaveiro/secret_service/chaveiro_secret_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "integracao/contexto_falso.hpp"
#include "integracao/harness/filho.hpp"
#include "integracao/harness/servicos.hpp"

namespace vantri::testes::integracao {
namespace {

using namespace std::chrono_literals;
namespace ch = plataforma::chaveiro;
using Numeros = std::vector<std::int64_t>;

// Two policy-domain states that differ only in their last byte. Items are created under A, and B
// stands for a different finger set.
const std::vector<std::uint8_t> kEstadoA{1, 2, 3, 4};
const std::vector<std::uint8_t> kEstadoB{1, 2, 3, 5};

// Each call builds a fresh adapter whose only option is the per-call time limit, 5 s by default.
std::unique_ptr<ch::Chaveiro> chaveiro(std::chrono::milliseconds prazo = 5000ms) {
  return ch::secret_service::criar_chaveiro_secret_service({prazo});
}

// Every query uses the same service name and differs only by account. A null context means the
// query carries no authentication context.
ch::Consulta consulta(const std::string& conta,
                      const plataforma::biometria::Contexto* c = nullptr) {
  ch::Consulta q;
  q.servico = "ai.vantri.tessavo.bio";
  q.conta = conta;
  q.contexto_autenticacao = c;
  return q;
}

// Adds a biometric item whose data holds a NUL and bytes above 0x7f, as a context in `estado`.
ch::OSStatus adicionar_protegido(ch::Chaveiro& k, const std::string& conta,
                                 const std::optional<std::vector<std::uint8_t>>& estado,
                                 const std::vector<std::uint8_t>& dados) {
  // The fake context is evaluated and reports `estado`. The access control asks for device-only
  // protection, bound to the current biometric set.
  ContextoFalso avaliado(true, estado);
  ch::AtributosItem item;
  item.consulta = consulta(conta, &avaliado);
  item.controle_acesso = k.criar_controle_acesso(
      ch::Protecao::kQuandoSenhaDefinidaSomenteEsteDispositivo, ch::kBiometriaConjuntoAtual);
  item.dados = dados;
  return k.adicionar(item);
}

// The status of a silent probe, as the vault makes it before prompting.
std::int64_t sondar(ch::Chaveiro& k, const std::string& conta) {
  // Asks for attributes only, limited to one match. It tells whether the item exists without
  // reading its data.
  ContextoFalso sem_interacao(false, std::nullopt, true);
  auto q = consulta(conta, &sem_interacao);
  q.retornar_atributos = true;
  q.limite_um = true;
  return k.copiar(q).status;
}

// The status of a data read with `c`, then the bytes read.
Numeros ler(ch::Chaveiro& k, const std::string& conta, const plataforma::biometria::Contexto* c) {
  // The result is flattened: the status first, then each data byte widened to int64, so it can be
  // spliced among other statuses. For example, success with data {9,9} gives {kSucesso,9,9}, of
  // size 3.
  auto q = consulta(conta, c);
  q.retornar_dados = true;
  q.limite_um = true;
  auto r = k.copiar(q);
  Numeros saida{r.status};
  if (r.dados)
    for (auto b : r.dados->bytes()) saida.push_back(b);
  return saida;
}

TEST(ChaveiroSecretService, CicloDeUmItemProtegido) {
  ChaveiroReal servicos;
  const std::vector<std::uint8_t> segredo{0, 0xff, 7, 0x80, 0, 42};
  // The adapter calls run in a child process on the service's bus, and only the numbers come back.
  // r is empty if the child did not deliver them.
  auto r = em_processo_filho(servicos.endereco(), [&] {
    auto k = chaveiro();
    ContextoFalso avaliado(true, kEstadoA);
    ContextoFalso nao_avaliado(false, kEstadoA);
    Numeros n;
    n.push_back(adicionar_protegido(*k, "cred-0001", kEstadoA, segredo));
    n.push_back(sondar(*k, "cred-0001"));
    n.push_back(k->copiar(consulta("cred-0001")).status);  // attributes, no context
    n.push_back(ler(*k, "cred-0001", &nao_avaliado)[0]);
    n.push_back(ler(*k, "cred-0001", nullptr)[0]);
    // Adding the same account a second time gives kItemDuplicado and leaves the first item in
    // place.
    n.push_back(adicionar_protegido(*k, "cred-0001", kEstadoA, segredo));
    Numeros lido = ler(*k, "cred-0001", &avaliado);
    n.insert(n.end(), lido.begin(), lido.end());
    n.push_back(k->apagar(consulta("cred-0001")));
    // Deleting again reports not found rather than success, and afterwards both the probe and the
    // read also see not found.
    n.push_back(k->apagar(consulta("cred-0001")));
    n.push_back(sondar(*k, "cred-0001"));
    n.push_back(ler(*k, "cred-0001", &avaliado)[0]);
    return n;
  });
  ASSERT_TRUE(r);
  Numeros esperado{ch::kSucesso,
                   ch::kInteracaoNaoPermitida,  // probe: exists, but would need a prompt
                   ch::kSucesso,
                   ch::kInteracaoNaoPermitida,  // data without an evaluated context
                   ch::kInteracaoNaoPermitida,
                   ch::kItemDuplicado,
                   ch::kSucesso};
  esperado.insert(esperado.end(), segredo.begin(), segredo.end());
  esperado.insert(esperado.end(), {ch::kSucesso, ch::kItemNaoEncontrado, ch::kItemNaoEncontrado,
                                   ch::kItemNaoEncontrado});
  EXPECT_EQ(*r, esperado);
}

TEST(ChaveiroSecretService, DigitaisTrocadasEscondemOItemSemApagalo) {
  ChaveiroReal servicos;
  auto r = em_processo_filho(servicos.endereco(), [&] {
    auto k = chaveiro();
    ContextoFalso outro_conjunto(true, kEstadoB);
    ContextoFalso sem_estado(true, std::nullopt);
    ContextoFalso mesmo_conjunto(true, kEstadoA);
    // Under state B the item looks absent, and a context with no state gets authentication failed.
    // The matching state reads three numbers, the status plus two bytes, so the item survived both
    // refusals.
    return Numeros{adicionar_protegido(*k, "cred-0002", kEstadoA, {9, 9}),
                   ler(*k, "cred-0002", &outro_conjunto)[0], ler(*k, "cred-0002", &sem_estado)[0],
                   static_cast<std::int64_t>(ler(*k, "cred-0002", &mesmo_conjunto).size()),
                   // an item recorded without a state is read without a comparison
                   adicionar_protegido(*k, "cred-0003", std::nullopt, {1}),
                   ler(*k, "cred-0003", &outro_conjunto)[0]};
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (Numeros{ch::kSucesso, ch::kItemNaoEncontrado, ch::kAutenticacaoFalhou, 3,
                         ch::kSucesso, ch::kSucesso}));
}

TEST(ChaveiroSecretService, ItensDeContasDiferentesSaoIndependentes) {
  ChaveiroReal servicos;
  auto r = em_processo_filho(servicos.endereco(), [&] {
    auto k = chaveiro();
    ch::AtributosItem simples;
    simples.consulta = consulta("conta-simples");
    const std::vector<std::uint8_t> dados{5, 6};
    simples.dados = dados;
    ContextoFalso avaliado(true, kEstadoA);
    // Two 32-byte buffers filled separately. a == b is stored as 0 or 1, and 0 is expected.
    std::array<std::uint8_t, 32> a{};
    std::array<std::uint8_t, 32> b{};
    // Deleting the unprotected item leaves the protected one: it is still found by the probe and
    // readable.
    Numeros n{k->adicionar(simples),
              adicionar_protegido(*k, "cred-0004", kEstadoA, {1}),
              k->apagar(consulta("conta-simples")),
              sondar(*k, "cred-0004"),
              ler(*k, "cred-0004", &avaliado)[0],
              k->copiar_bytes_aleatorios(a),
              k->copiar_bytes_aleatorios(b),
              a == b};
    return n;
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (Numeros{ch::kSucesso, ch::kSucesso, ch::kSucesso, ch::kInteracaoNaoPermitida,
                         ch::kSucesso, ch::kSucesso, ch::kSucesso, false}));
}

// The vault runs its operations side by side on the blocking pool: one adapter, many threads.
TEST(ChaveiroSecretService, OperacoesEmParaleloNaoSeMisturam) {
  ChaveiroReal servicos;
  auto r = em_processo_filho(servicos.endereco(), [&] {
    auto k = chaveiro();
    // One error counter per thread. Each thread writes only its own slot, so no lock is needed.
    std::vector<std::int64_t> erros(8, 0);
    std::vector<std::thread> fios;
    for (int f = 0; f < 8; ++f)
      fios.emplace_back([&, f] {
        ContextoFalso avaliado(true, kEstadoA);
        for (int i = 0; i < 5; ++i) {
          // Accounts are unique per thread and iteration, so crossed replies show up as wrong
          // bytes. For example, thread 3, iteration 4 stores {3,4} under "paralelo-3-4" and must
          // read back {kSucesso,3,4}.
          const std::string conta = "paralelo-" + std::to_string(f) + "-" + std::to_string(i);
          const std::vector<std::uint8_t> dados{static_cast<std::uint8_t>(f),
                                                static_cast<std::uint8_t>(i)};
          if (adicionar_protegido(*k, conta, kEstadoA, dados) != ch::kSucesso) ++erros[f];
          Numeros lido = ler(*k, conta, &avaliado);
          if (lido != Numeros{ch::kSucesso, f, i}) ++erros[f];
          if (k->apagar(consulta(conta)) != ch::kSucesso) ++erros[f];
        }
      });
    for (auto& fio : fios) fio.join();
    return erros;
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, Numeros(8, 0));
}

TEST(ChaveiroSecretService, ColecaoTrancadaRespondeSemPrompt) {
  ChaveiroReal servicos;
  // The item is created in one child while the collection is unlocked. The collection is then
  // locked from outside before a second child runs.
  ASSERT_TRUE(em_processo_filho(servicos.endereco(), [&] {
    return Numeros{adicionar_protegido(*chaveiro(), "cred-0005", kEstadoA, {1})};
  }));
  ASSERT_TRUE(servicos.trancar());
  auto r = em_processo_filho(servicos.endereco(), [&] {
    auto k = chaveiro();
    ContextoFalso avaliado(true, kEstadoA);
    return Numeros{sondar(*k, "cred-0005"), ler(*k, "cred-0005", &avaliado)[0],
                   adicionar_protegido(*k, "cred-0006", kEstadoA, {1}),
                   k->apagar(consulta("cred-0005"))};
  });
  ASSERT_TRUE(r);
  // Locked is "interaction not allowed", never "not found": the vault keeps the credential.
  EXPECT_EQ(*r, Numeros(4, ch::kInteracaoNaoPermitida));
}

// Every operation, for the scenarios where the service cannot be used.
Numeros todas_as_operacoes(std::chrono::milliseconds prazo) {
  auto k = chaveiro(prazo);
  ContextoFalso avaliado(true, kEstadoA);
  return {adicionar_protegido(*k, "cred-0007", kEstadoA, {1}), sondar(*k, "cred-0007"),
          ler(*k, "cred-0007", &avaliado)[0], k->apagar(consulta("cred-0007"))};
}

TEST(ChaveiroSecretService, SemServicoOuSemBarramentoEIndisponivel) {
  ChaveiroReal so_barramento(false);
  auto sem_servico =
      em_processo_filho(so_barramento.endereco(), [] { return todas_as_operacoes(5000ms); });
  auto sem_barramento = em_processo_filho("unix:path=/nonexistent/vantri-bus",
                                          [] { return todas_as_operacoes(5000ms); });
  ASSERT_TRUE(sem_servico);
  ASSERT_TRUE(sem_barramento);
  // Both a bus without the keyring and a bus address that cannot exist map every operation to
  // kIndisponivel.
  EXPECT_EQ(*sem_servico, Numeros(4, ch::kIndisponivel));
  EXPECT_EQ(*sem_barramento, Numeros(4, ch::kIndisponivel));
}

TEST(ChaveiroSecretService, DaemonParadoNaoPrendeAChamada) {
  ChaveiroReal servicos;
  // With the daemon paused, calls get no answer. The 300 ms limit makes each one return
  // kComponenteInterno instead of blocking.
  servicos.pausar_daemon();
  const auto inicio = std::chrono::steady_clock::now();
  auto r = em_processo_filho(servicos.endereco(), [] { return todas_as_operacoes(300ms); });
  const auto duracao = std::chrono::steady_clock::now() - inicio;
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, Numeros(4, ch::kComponenteInterno));
  // Without the time limit each call would wait for two 25 s D-Bus time-outs.
  EXPECT_LT(duracao, 20s);

  // A daemon that has stopped, unlike a paused one, is reported as unavailable.
  servicos.parar_daemon();
  auto morto = em_processo_filho(servicos.endereco(), [] { return todas_as_operacoes(5000ms); });
  ASSERT_TRUE(morto);
  EXPECT_EQ(*morto, Numeros(4, ch::kIndisponivel));
}

}  // namespace
}  // namespace vantri::testes::integracao
