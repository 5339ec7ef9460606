// Regular expressions for URL pattern components, run through PCRE2. Compiles the ECMAScript
// syntax the URL Pattern Standard generates (with "u"/"v" semantics) and matches with limits set,
// so no subject makes a match run away: a limit hit counts as no match.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantri::plataforma::urlpattern {

class Regex {
 public:
  // Compiles `source` (ECMAScript syntax, Unicode mode). The error text is PCRE2's.
  static std::expected<Regex, std::string> compile(std::string_view source, bool ignore_case);

  // The captures 1..n of a whole-subject match (nullopt for a group that did not take part),
  // or nullopt when the subject does not match, is not UTF-8 or a match limit was reached.
  std::optional<std::vector<std::optional<std::string>>> exec(std::string_view subject) const;
  bool test(std::string_view subject) const;

  struct Code;

 private:
  explicit Regex(std::shared_ptr<const Code> code) : code_(std::move(code)) {}
  std::shared_ptr<const Code> code_;  // compiled code is read-only, so copies share it
};

// Unicode ID_Start and ID_Continue, for names in patterns.
bool is_id_start(char32_t c);
bool is_id_continue(char32_t c);

}  // namespace vantri::plataforma::urlpattern
