// Strict reading of the configuration files: JSON with duplicate members refused, and typed access
// to objects that reports the first wrong type, missing member or unknown member with its place.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/json/json.hpp"

namespace vantri::config::gerador {

// Parses `texto` (the contents of `arquivo`); a syntax error or a duplicate member is an error.
std::expected<Json, std::string> ler_json_estrito(const std::string& texto);

// Keeps the first failure met while reading one file.
class Leitor {
 public:
  explicit Leitor(std::string arquivo) : arquivo_(std::move(arquivo)) {}
  void falhar(const std::string& onde, const std::string& o_que);
  bool falhou() const { return erro_.has_value(); }
  // "file: at /path: what" for the first failure.
  std::string erro() const { return erro_.value_or(""); }
  const std::string& arquivo() const { return arquivo_; }

 private:
  std::string arquivo_;
  std::optional<std::string> erro_;
};

// A view on one JSON object of a file. Every member must be read before fechar(), which reports
// any member that no reader asked for.
class Objeto {
 public:
  Objeto(Leitor& leitor, const Json& json, std::string caminho);

  std::string texto(std::string_view chave);
  std::optional<std::string> texto_opcional(std::string_view chave);
  std::vector<std::string> textos(std::string_view chave);
  std::optional<std::vector<std::string>> textos_opcional(std::string_view chave);
  bool booleano(std::string_view chave);
  std::int64_t inteiro(std::string_view chave);
  // A member of any type; nullptr when missing (a failure) or absent (for the optional form).
  const Json* valor(std::string_view chave);
  const Json* valor_opcional(std::string_view chave);
  Objeto objeto(std::string_view chave);
  void fechar();

  std::string caminho(std::string_view chave) const { return caminho_ + "/" + std::string(chave); }
  Leitor& leitor() { return leitor_; }

 private:
  Leitor& leitor_;
  const Json& json_;
  std::string caminho_;
  std::set<std::string, std::less<>> lidos_;
};

// Reads a JSON array of strings; records a failure and returns what it could otherwise.
std::vector<std::string> ler_textos(Leitor& leitor, const Json& json, const std::string& caminho);

}  // namespace vantri::config::gerador
