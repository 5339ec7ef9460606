// What the vault's tests share: an application core with a real task runtime and a private data
// directory, answer destinations that capture what the page would receive, and the in-memory
// keychain and biometrics behind the vault.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "cofre_bio/credencial.hpp"
#include "cofre_bio/despachar_comando.hpp"
#include "cofre_bio/servicos_cofre.hpp"
#include "plataforma/biometria/memoria/biometria_memoria.hpp"
#include "plataforma/chaveiro/memoria/chaveiro_memoria.hpp"
#include "plataforma/json/json.hpp"
#include "plataforma/runtime/runtime.hpp"
#include "plataforma/shell/chamada_pagina.hpp"
#include "plataforma/shell/controle_app.hpp"

namespace vantri::testes {

namespace shell = plataforma::shell;

// A directory of its own under the system's temporary directory, removed at the end.
class DiretorioTemporario {
 public:
  DiretorioTemporario() {
    std::string modelo = (std::filesystem::temp_directory_path() / "vantri-cofre-XXXXXX").string();
    if (::mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp falhou");
    caminho_ = modelo;
  }
  ~DiretorioTemporario() {
    std::error_code ignorado;
    std::filesystem::remove_all(caminho_, ignorado);
  }
  DiretorioTemporario(const DiretorioTemporario&) = delete;
  DiretorioTemporario& operator=(const DiretorioTemporario&) = delete;
  const std::filesystem::path& caminho() const { return caminho_; }

 private:
  std::filesystem::path caminho_;
};

// What the page received: a resolution (with the JSON text as written) or a rejection.
struct Resposta {
  bool resolvida = false;
  Json valor;
  std::string texto;  // the text of a resolution
};

// Captures every answer to one call.
class DestinoCaptura final : public shell::DestinoResposta {
 public:
  void resolver(std::string json_texto) override {
    registrar(Resposta{true, Json::parse(json_texto), json_texto});
  }
  void rejeitar(Json valor) override { registrar(Resposta{false, std::move(valor), {}}); }

  // The first answer; fails the test when none comes in a minute (a hung call).
  Resposta esperar() {
    std::unique_lock lock(mutex_);
    bool chegou =
        sinal_.wait_for(lock, std::chrono::minutes(1), [&] { return !respostas_.empty(); });
    if (!chegou) {
      ADD_FAILURE() << "a chamada não foi respondida";
      return {};
    }
    return respostas_.front();
  }
  std::size_t quantidade() const {
    std::lock_guard lock(mutex_);
    return respostas_.size();
  }

 private:
  void registrar(Resposta resposta) {
    std::lock_guard lock(mutex_);
    respostas_.push_back(std::move(resposta));
    sinal_.notify_all();
  }
  mutable std::mutex mutex_;
  std::condition_variable sinal_;
  std::vector<Resposta> respostas_;
};

// The application as the vault sees it. The runtime is the fixture's, so no task ever ends it.
class NucleoTeste final : public shell::ControleApp::Nucleo {
 public:
  NucleoTeste(plataforma::runtime::Runtime& runtime, std::optional<std::filesystem::path> dados)
      : runtime_(runtime), dados_(std::move(dados)) {}

  plataforma::runtime::Runtime& runtime() override { return runtime_; }
  const shell::ConfiguracaoApp& configuracao() const override { return configuracao_; }
  std::expected<std::filesystem::path, std::string> resolver_diretorio_dados() const override {
    if (dados_) return *dados_;
    return std::unexpected("não encontrei a pasta pessoal");
  }
  std::expected<void, std::string> criar_janela_web(shell::AtributosJanela) override {
    return std::unexpected("sem janelas nos testes");
  }
  shell::Plugin* plugin(std::string_view) const override { return nullptr; }
  std::shared_ptr<void> estado(std::type_index tipo) const override {
    auto it = estados_.find(tipo);
    return it == estados_.end() ? nullptr : it->second;
  }
  template <class T>
  void gerenciar(std::shared_ptr<T> estado) {
    estados_[std::type_index(typeid(T))] = std::move(estado);
  }

 private:
  plataforma::runtime::Runtime& runtime_;
  std::optional<std::filesystem::path> dados_;
  shell::ConfiguracaoApp configuracao_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> estados_;
};

// The vault with in-memory adapters, reached the way the page reaches it.
class CofreTeste : public ::testing::Test {
 public:
  using Operacao = plataforma::chaveiro::memoria::Operacao;

  CofreTeste() {
    nucleo_->gerenciar(std::make_shared<cofre_bio::ServicosCofre>(
        cofre_bio::ServicosCofre{chaveiro_, biometria_}));
  }

  shell::ChamadaPagina nova_chamada(std::string comando, shell::CargaChamada argumentos,
                                    std::shared_ptr<shell::DestinoResposta> destino) {
    return shell::ChamadaPagina{std::move(comando),
                                std::move(argumentos),
                                "main",
                                shell::ConteudoLocal{},
                                shell::ControleApp(nucleo_),
                                shell::Respondedor(std::move(destino))};
  }

  // Calls a vault command and waits for its answer.
  Resposta chamar(std::string comando, shell::CargaChamada argumentos) {
    auto destino = std::make_shared<DestinoCaptura>();
    auto chamada = nova_chamada(std::move(comando), std::move(argumentos), destino);
    EXPECT_TRUE(cofre_bio::despachar_comando(chamada));
    Resposta resposta = destino->esperar();
    return resposta;
  }
  Resposta chamar_com_args(std::string comando, Json args) {
    return chamar(std::move(comando), Json{{"args", std::move(args)}});
  }

  // Registers a credential and gives its id and secret text.
  std::pair<std::string, std::string> registrar() {
    Resposta r = chamar_com_args("cofre_bio_registrar", Json::object());
    EXPECT_TRUE(r.resolvida) << r.valor.dump();
    return {r.valor.value("credId", ""), r.valor.value("segredo", "")};
  }

  std::filesystem::path arquivo_estado(const std::string& id) const {
    return cofre_bio::caminho_estado(dados_.caminho(), id);
  }
  bool item_existe(const std::string& id) const {
    return chaveiro_->item(std::string(cofre_bio::SERVICO_COFRE), id).has_value();
  }

  DiretorioTemporario dados_;
  std::shared_ptr<plataforma::chaveiro::memoria::ChaveiroMemoria> chaveiro_ =
      std::make_shared<plataforma::chaveiro::memoria::ChaveiroMemoria>();
  std::shared_ptr<plataforma::biometria::memoria::BiometriaMemoria> biometria_ =
      std::make_shared<plataforma::biometria::memoria::BiometriaMemoria>();
  std::shared_ptr<NucleoTeste> nucleo_ = std::make_shared<NucleoTeste>(runtime_, dados_.caminho());
  // Last member: destroyed first, so every task has ended before anything it uses goes.
  plataforma::runtime::Runtime runtime_;
};

}  // namespace vantri::testes
