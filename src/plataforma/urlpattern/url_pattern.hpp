// A URL pattern following the WHATWG URL Pattern Standard (https://urlpattern.spec.whatwg.org/).
// Component expressions run through PCRE2 with a match limit, so no input makes a match run away.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plataforma/url/url.hpp"

namespace vantri::plataforma::urlpattern {

struct UrlPatternError {
  std::string mensagem;
};

// The URLPatternInit dictionary: every member optional.
struct UrlPatternInit {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash,
      base_url;
};

// One component's part of a match: the component's input and its groups, in pattern order
// (a group that did not take part in the match holds no value).
struct UrlPatternComponentResult {
  std::string input;
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

// The URLPatternResult dictionary, without the echo of the inputs.
struct UrlPatternResult {
  UrlPatternComponentResult protocol, username, password, hostname, port, pathname, search, hash;
};

struct UrlPatternOptions {
  bool ignore_case = false;
};

class UrlPattern {
 public:
  // new URLPattern(input, baseURL?, options?) with a constructor string.
  static std::expected<UrlPattern, UrlPatternError> create(
      std::string_view pattern, std::optional<std::string_view> base_url = std::nullopt,
      UrlPatternOptions options = {});
  // new URLPattern(init, options?).
  static std::expected<UrlPattern, UrlPatternError> create(const UrlPatternInit& init,
                                                           UrlPatternOptions options = {});

  UrlPattern(UrlPattern&&) noexcept;
  UrlPattern& operator=(UrlPattern&&) noexcept;
  UrlPattern(const UrlPattern&);
  UrlPattern& operator=(const UrlPattern&);
  ~UrlPattern();

  // test() against an already parsed URL: the form the command gate uses.
  bool test(const url::Url& url) const;

  // The components' pattern strings (the URLPattern getters).
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;
  bool has_regexp_groups() const;

  // exec() and test() with a URL string (resolved against `base_url` when given) or an init
  // dictionary (which carries its own base URL). A string that does not parse as a URL, or an
  // init that cannot be canonicalised, matches nothing.
  std::optional<UrlPatternResult> exec(const url::Url& url) const;
  std::optional<UrlPatternResult> exec(
      std::string_view input, std::optional<std::string_view> base_url = std::nullopt) const;
  std::optional<UrlPatternResult> exec(const UrlPatternInit& input) const;
  bool test(std::string_view input, std::optional<std::string_view> base_url = std::nullopt) const;
  bool test(const UrlPatternInit& input) const;

  struct Impl;

 private:
  explicit UrlPattern(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantri::plataforma::urlpattern
