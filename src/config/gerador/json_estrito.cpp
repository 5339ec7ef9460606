// Strict JSON reading for the configuration generator (see json_estrito.hpp).
#include "config/gerador/json_estrito.hpp"

namespace vantri::config::gerador {

namespace {
// A shared null value for an Objeto to bind to when its input is not an object, so the reference
// member always refers to something.
const Json& vazio() {
  static const Json nada;
  return nada;
}
}  // namespace

std::expected<Json, std::string> ler_json_estrito(const std::string& texto) {
  // nlohmann keeps the last of two equal members silently; the callback sees every key in order,
  // so a stack of the keys met in each open object finds the duplicate.
  std::vector<std::set<std::string>> abertos;
  std::optional<std::string> duplicado;
  auto callback = [&](int, Json::parse_event_t evento, Json& valor) {
    using E = Json::parse_event_t;
    // object_start pushes a fresh key set and object_end pops it, so only keys of one object
    // collide: {"a":1,"b":{"a":2}} passes, {"a":1,"a":2} fails; only the first duplicate is kept.
    if (evento == E::object_start) abertos.emplace_back();
    if (evento == E::object_end && !abertos.empty()) abertos.pop_back();
    if (evento == E::key && !abertos.empty() &&
        !abertos.back().insert(valor.get<std::string>()).second && !duplicado)
      duplicado = valor.get<std::string>();
    return true;
  };
  try {
    Json json = Json::parse(texto, callback);
    // Checked only after a full parse, so a syntax error thrown by the parser is reported instead
    // of a duplicate.
    if (duplicado) return std::unexpected("duplicate member \"" + *duplicado + "\"");
    return json;
  } catch (const Json::exception& e) {
    return std::unexpected(std::string("not valid JSON: ") + e.what());
  }
}

void Leitor::falhar(const std::string& onde, const std::string& o_que) {
  // Later failures are dropped, so the message names the first problem met; the root path "" is
  // shown as "/".
  if (!erro_) erro_ = arquivo_ + ": at " + (onde.empty() ? "/" : onde) + ": " + o_que;
}

Objeto::Objeto(Leitor& leitor, const Json& json, std::string caminho)
    : leitor_(leitor), json_(json.is_object() ? json : vazio()), caminho_(std::move(caminho)) {
  if (!json.is_object()) leitor_.falhar(caminho_, "expected an object");
}

const Json* Objeto::valor_opcional(std::string_view chave) {
  // The key counts as read even when absent, so fechar() only flags members that nobody asked for.
  lidos_.emplace(chave);
  if (!json_.is_object()) return nullptr;
  const auto it = json_.find(std::string(chave));
  return it == json_.end() ? nullptr : &*it;
}

const Json* Objeto::valor(std::string_view chave) {
  const Json* v = valor_opcional(chave);
  if (!v) leitor_.falhar(caminho(chave), "missing member");
  return v;
}

std::optional<std::string> Objeto::texto_opcional(std::string_view chave) {
  const Json* v = valor_opcional(chave);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    leitor_.falhar(caminho(chave), "expected a string");
    // A wrong type yields an empty string, not nullopt, so the member still counts as present.
    return std::string();
  }
  return v->get<std::string>();
}

std::string Objeto::texto(std::string_view chave) {
  if (!valor(chave)) return {};
  return texto_opcional(chave).value_or("");
}

std::vector<std::string> ler_textos(Leitor& leitor, const Json& json, const std::string& caminho) {
  std::vector<std::string> out;
  if (!json.is_array()) {
    leitor.falhar(caminho, "expected an array of strings");
    return out;
  }
  // Non-string elements are skipped and the scan goes on, so the result keeps only the strings;
  // the failure path carries the index, as in /catalogo/2.
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (!json[i].is_string())
      leitor.falhar(caminho + "/" + std::to_string(i), "expected a string");
    else
      out.push_back(json[i].get<std::string>());
  }
  return out;
}

std::optional<std::vector<std::string>> Objeto::textos_opcional(std::string_view chave) {
  const Json* v = valor_opcional(chave);
  if (!v) return std::nullopt;
  return ler_textos(leitor_, *v, caminho(chave));
}

std::vector<std::string> Objeto::textos(std::string_view chave) {
  if (!valor(chave)) return {};
  return textos_opcional(chave).value_or(std::vector<std::string>{});
}

bool Objeto::booleano(std::string_view chave) {
  const Json* v = valor(chave);
  if (v && !v->is_boolean()) leitor_.falhar(caminho(chave), "expected true or false");
  return v && v->is_boolean() && v->get<bool>();
}

std::int64_t Objeto::inteiro(std::string_view chave) {
  const Json* v = valor(chave);
  if (v && !v->is_number_integer()) leitor_.falhar(caminho(chave), "expected an integer");
  return v && v->is_number_integer() ? v->get<std::int64_t>() : 0;
}

Objeto Objeto::objeto(std::string_view chave) {
  const Json* v = valor(chave);
  // A missing member gives a view on the shared null; its own "expected an object" is dropped
  // because "missing member" was recorded first.
  return Objeto(leitor_, v ? *v : vazio(), caminho(chave));
}

void Objeto::fechar() {
  if (!json_.is_object()) return;
  for (const auto& [chave, _] : json_.items())
    if (!lidos_.contains(chave)) leitor_.falhar(caminho(chave), "unknown member");
}

}  // namespace vantri::config::gerador
