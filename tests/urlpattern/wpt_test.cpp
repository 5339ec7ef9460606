// Runs every case of the web-platform-tests URL Pattern data (tests/data/wpt): constructor
// errors, the component getters and exec() results with their groups. Cases that cannot pass
// are listed with a reason below; a listed case that starts passing fails the test.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "plataforma/urlpattern/url_pattern.hpp"

namespace vantri::plataforma::urlpattern {
namespace {

using nlohmann::json;

// Cases (their "pattern" and "inputs", as JSON) that cannot pass here, and why.
const std::map<std::string, std::string> kKnownDifferences = {};

// Copies a string into a buffer of exactly its size, so AddressSanitizer sees any over-read.
class ExactBuffer {
 public:
  explicit ExactBuffer(const std::string& s) : size_(s.size()), data_(new char[s.size()]) {
    std::memcpy(data_.get(), s.data(), s.size());
  }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

UrlPatternInit init_from(const json& o) {
  UrlPatternInit init;
  auto take = [&](const char* key, std::optional<std::string>& field) {
    if (o.contains(key)) field = o[key].get<std::string>();
  };
  take("protocol", init.protocol);
  take("username", init.username);
  take("password", init.password);
  take("hostname", init.hostname);
  take("port", init.port);
  take("pathname", init.pathname);
  take("search", init.search);
  take("hash", init.hash);
  take("baseURL", init.base_url);
  return init;
}

const std::string& getter(const UrlPattern& p, std::string_view component) {
  if (component == "protocol") return p.protocol();
  if (component == "username") return p.username();
  if (component == "password") return p.password();
  if (component == "hostname") return p.hostname();
  if (component == "port") return p.port();
  if (component == "pathname") return p.pathname();
  if (component == "search") return p.search();
  return p.hash();
}

const UrlPatternComponentResult& part_of(const UrlPatternResult& r, std::string_view component) {
  if (component == "protocol") return r.protocol;
  if (component == "username") return r.username;
  if (component == "password") return r.password;
  if (component == "hostname") return r.hostname;
  if (component == "port") return r.port;
  if (component == "pathname") return r.pathname;
  if (component == "search") return r.search;
  return r.hash;
}

// The value a component's getter should return when the case does not say ("*", the init's own
// value or the base URL's), as the web-platform-tests harness derives it.
std::string default_expected(const json& c, const std::string& component) {
  if (c.contains("exactly_empty_components")) {
    for (const auto& e : c["exactly_empty_components"]) {
      if (e == component) return "";
    }
  }
  // The base URL's value, up to the first component the init gives, except for the
  // credentials, which a pattern never takes from it.
  const json& args = c["pattern"];
  std::optional<std::string> base_url;
  bool inherits = true;
  if (!args.empty() && args[0].is_object()) {
    const json& init = args[0];
    if (init.contains(component) && !init[component].get<std::string>().empty()) {
      return init[component];
    }
    if (init.contains("baseURL")) base_url = init["baseURL"];
    for (const char* earlier : {"protocol", "hostname", "port", "pathname", "search", "hash"}) {
      if (init.contains(earlier)) inherits = false;
      if (component == earlier) break;
    }
  } else if (args.size() > 1 && args[1].is_string()) {
    base_url = args[1];
  }
  if (base_url && inherits && component != "username" && component != "password") {
    auto base = url::Url::parse(*base_url);
    if (base) {
      std::string v(component == "protocol"   ? base->protocol()
                    : component == "hostname" ? base->hostname()
                    : component == "port"     ? base->port()
                    : component == "pathname" ? base->pathname()
                    : component == "search"   ? base->search()
                                              : base->hash());
      if (component == "protocol" && v.ends_with(':')) v.pop_back();
      if ((component == "search" || component == "hash") && !v.empty()) v.erase(0, 1);
      return v;
    }
  }
  return "*";
}

// Runs one case; returns an empty string when it passes, else what went wrong.
std::string run_case(const json& c) {
  const json& args = c["pattern"];
  UrlPatternOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].is_object()) options.ignore_case = args[i].value("ignoreCase", false);
  }
  std::optional<std::expected<UrlPattern, UrlPatternError>> created;
  if (args.empty()) {
    created = UrlPattern::create(UrlPatternInit{}, options);
  } else if (args[0].is_string()) {
    ExactBuffer input(args[0].get<std::string>());
    std::optional<ExactBuffer> base;
    if (args.size() > 1 && args[1].is_string()) base.emplace(args[1].get<std::string>());
    created = UrlPattern::create(
        input.view(), base ? std::optional<std::string_view>(base->view()) : std::nullopt, options);
  } else if (!(args.size() > 1 && args[1].is_string())) {
    created = UrlPattern::create(init_from(args[0]), options);
  }
  // No overload takes an init dictionary and a base URL: that combination is the TypeError.
  const bool error = !created || !created->has_value();
  if (c.contains("expected_obj") && c["expected_obj"] == "error") {
    return error ? "" : "constructor accepted the pattern";
  }
  if (error) return "constructor failed: " + (created ? (*created).error().mensagem : "signature");
  const UrlPattern& pattern = **created;

  for (const std::string component : kComponents) {
    std::string expected = default_expected(c, component);
    if (c.contains("expected_obj") && c["expected_obj"].contains(component)) {
      expected = c["expected_obj"][component];
    }
    if (getter(pattern, component) != expected) {
      return component + " getter \"" + getter(pattern, component) + "\", expected \"" + expected +
             "\"";
    }
  }
  if (!c.contains("expected_match")) return "";

  const json inputs = c.value("inputs", json::array());
  std::optional<std::optional<UrlPatternResult>> result;
  if (inputs.empty()) {
    result = pattern.exec(UrlPatternInit{});
  } else if (inputs[0].is_string()) {
    ExactBuffer input(inputs[0].get<std::string>());
    std::optional<ExactBuffer> base;
    if (inputs.size() > 1) base.emplace(inputs[1].get<std::string>());
    result = pattern.exec(input.view(),
                          base ? std::optional<std::string_view>(base->view()) : std::nullopt);
    if (pattern.test(input.view(), base ? std::optional<std::string_view>(base->view())
                                        : std::nullopt) != result->has_value()) {
      return "test() and exec() disagree";
    }
  } else if (inputs.size() == 1) {
    result = pattern.exec(init_from(inputs[0]));
  }
  const json& expected = c["expected_match"];
  if (expected == "error") return result ? "exec accepted its arguments" : "";
  if (!result) return "exec refused its arguments";
  if (expected.is_null()) return result->has_value() ? "matched, expected no match" : "";
  if (!result->has_value()) return "no match";
  for (const std::string component : kComponents) {
    json want = {{"input", ""}, {"groups", json::object()}};
    if (expected.contains(component)) {
      want = expected[component];
    } else if (getter(pattern, component) == "*") {
      want["groups"]["0"] = "";
    }
    const UrlPatternComponentResult& got = part_of(**result, component);
    json got_groups = json::object();
    for (const auto& [name, value] : got.groups) {
      got_groups[name] = value ? json(*value) : json(nullptr);
    }
    if (got.input != want["input"] || got_groups != want["groups"]) {
      return component + " matched {" + got.input + ", " + got_groups.dump() + "}, expected " +
             want.dump();
    }
  }
  return "";
}

// The data holds lone UTF-16 surrogates; the URLPattern API takes USVStrings, which turn each
// into U+FFFD before the pattern sees it. Do the same to the JSON text so it parses as UTF-8.
std::string replace_lone_surrogates(std::string text) {
  auto surrogate_at = [&](std::size_t i, char lo, char hi) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
    const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])));
    const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 3])));
    return a == 'D' && b >= lo && b <= hi;
  };
  for (std::size_t i = 0; i + 6 <= text.size(); ++i) {
    if (text[i] == '\\' && text[i + 1] == '\\') {
      ++i;  // an escaped backslash, not the start of an escape
      continue;
    }
    if (surrogate_at(i, '8', 'B')) {
      if (surrogate_at(i + 6, 'C', 'F')) {
        i += 11;
        continue;
      }
      text.replace(i, 6, "\\uFFFD");
    } else if (surrogate_at(i, 'C', 'F')) {
      text.replace(i, 6, "\\uFFFD");
    }
  }
  return text;
}

TEST(UrlPatternWpt, EveryCasePassesOrIsAKnownDifference) {
  const char* source = std::getenv("VANTRI_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream file(std::string(source) + "/tests/data/wpt/urlpatterntestdata.json");
  ASSERT_TRUE(file.good());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const json cases = json::parse(replace_lone_surrogates(text));
  ASSERT_FALSE(cases.empty());
  std::set<std::string> seen_known;
  for (const json& c : cases) {
    const std::string key =
        json{{"pattern", c["pattern"]}, {"inputs", c.value("inputs", json::array())}}.dump();
    const std::string failure = run_case(c);
    if (auto known = kKnownDifferences.find(key); known != kKnownDifferences.end()) {
      seen_known.insert(key);
      EXPECT_FALSE(failure.empty()) << "listed as a known difference but passes now: " << key;
    } else {
      EXPECT_TRUE(failure.empty()) << key << "\n  " << failure;
    }
  }
  for (const auto& [key, reason] : kKnownDifferences) {
    EXPECT_TRUE(seen_known.contains(key)) << "known difference no longer in the data: " << key;
  }
}

}  // namespace
}  // namespace vantri::plataforma::urlpattern
