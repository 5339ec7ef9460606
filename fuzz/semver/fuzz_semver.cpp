// Feeds arbitrary text to the semantic-version parser: an accepted version must print back as the
// same text, parse again to an equal version, and order consistently against a fixed one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plataforma/semver/semver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vantri::plataforma::semver::Version;
  const std::string_view texto(reinterpret_cast<const char*>(data), size);
  const auto v = Version::parse(texto);
  if (!v) return 0;
  if (v->to_string() != texto) std::abort();
  const auto de_novo = Version::parse(v->to_string());
  if (!de_novo || !(*de_novo == *v) || (*v <=> *v) != 0) std::abort();
  static const Version referencia = *Version::parse("1.0.0-alpha.1");
  if ((*v < referencia) != (referencia > *v)) std::abort();
  return 0;
}
