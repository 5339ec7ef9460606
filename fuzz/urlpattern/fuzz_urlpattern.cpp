// Fuzzes the URL pattern constructor string: any input either fails cleanly or gives a pattern
// whose getters, test() and exec() run on a few URLs without crashing or hanging.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plataforma/urlpattern/glob.hpp"
#include "plataforma/urlpattern/url_pattern.hpp"

using namespace vantri::plataforma;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const char* const kUrls[] = {
      "https://vantri.ai/app?src=desktop#x",
      "https://a.b.vantri.ai:8443/x/y/z",
      "http://user:pw@[::1]:80/%7Efoo?q=%C3%A9",
      "data:text/plain,aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!",
      "foo://bar/baz/../qux",
  };
  for (auto base : {std::optional<std::string_view>(), std::optional<std::string_view>(kUrls[0])}) {
    auto pattern = urlpattern::UrlPattern::create(input, base);
    if (!pattern) continue;
    (void)pattern->has_regexp_groups();
    (void)pattern->pathname();
    for (const char* u : kUrls) {
      if (auto url = url::Url::parse(u)) (void)pattern->test(*url);
      (void)pattern->exec(u);
    }
  }
  if (auto glob = urlpattern::Glob::compile(input)) (void)glob->matches(kUrls[3]);
  return 0;
}
