// Runs every case of web-platform-tests' urltestdata.json against the parser: parse with base,
// compare every getter, expect failures to fail. Each input sits in an exact-size heap buffer so
// AddressSanitizer reports any read past its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "plataforma/url/url.hpp"

namespace {

using vantri::plataforma::url::Url;

struct HeapInput {
  explicit HeapInput(const std::string& s) : tamanho(s.size()), dados(new char[s.size()]) {
    std::memcpy(dados.get(), s.data(), s.size());
  }
  std::string_view view() const { return {dados.get(), tamanho}; }
  std::size_t tamanho;
  std::unique_ptr<char[]> dados;
};

nlohmann::json carregar() {
  const char* raiz = std::getenv("VANTRI_SOURCE_DIR");
  std::ifstream f(std::string(raiz ? raiz : ".") + "/tests/data/wpt/urltestdata.json");
  return nlohmann::json::parse(f);
}

// Checks one case; returns a description of the first mismatch, or "" when it passes.
std::string verificar(const nlohmann::json& caso) {
  const std::string input = caso["input"];
  std::optional<Url> base;
  if (!caso["base"].is_null()) {
    const HeapInput base_heap(caso["base"].get<std::string>());
    auto b = Url::parse(base_heap.view());
    if (!b) return caso.contains("failure") ? "" : "base did not parse";
    base = std::move(*b);
  }
  const HeapInput heap(input);
  auto url = Url::parse(heap.view(), base ? &*base : nullptr);
  if (caso.value("failure", false)) {
    if (url) return "parsed to " + std::string(url->href()) + " but should fail";
    if (Url::can_parse(heap.view(), base ? &*base : nullptr)) return "can_parse disagrees";
    return "";
  }
  if (!url) return "failed to parse";
  const std::pair<const char*, std::string> campos[] = {
      {"href", std::string(url->href())},
      {"protocol", std::string(url->protocol())},
      {"username", std::string(url->username())},
      {"password", std::string(url->password())},
      {"host", std::string(url->host())},
      {"hostname", std::string(url->hostname())},
      {"port", std::string(url->port())},
      {"pathname", std::string(url->pathname())},
      {"search", std::string(url->search())},
      {"hash", std::string(url->hash())},
      {"origin", url->origin()},
  };
  for (const auto& [nome, obtido] : campos) {
    if (!caso.contains(nome)) continue;
    if (caso[nome].get<std::string>() != obtido)
      return std::string(nome) + " is \"" + obtido + "\", expected \"" +
             caso[nome].get<std::string>() + "\"";
  }
  // The serialisation must be a fixed point: parsing href gives href again.
  auto de_novo = Url::parse(url->href());
  if (!de_novo || de_novo->href() != url->href()) return "href does not parse to itself";
  return "";
}

TEST(WptUrlTestData, EveryCaseMatches) {
  const auto dados = carregar();
  int casos = 0;
  for (const auto& caso : dados) {
    if (!caso.is_object()) continue;
    ++casos;
    const std::string input = caso["input"];
    const std::string base = caso["base"].is_null() ? "" : caso["base"].get<std::string>();
    EXPECT_EQ(verificar(caso), "")
        << "input: " << nlohmann::json(input).dump() << " base: " << nlohmann::json(base).dump();
  }
  EXPECT_GT(casos, 800);  // the file was found and read whole
}

}  // namespace
