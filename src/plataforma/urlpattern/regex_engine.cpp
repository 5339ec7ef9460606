// PCRE2 adapter for the URL pattern matcher: the only file that includes PCRE2's header.
#include "plataforma/urlpattern/regex_engine.hpp"

#include "plataforma/urlpattern/class_sets.hpp"
#include "plataforma/urlpattern/ecmascript_syntax.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace vantri::plataforma::urlpattern {

namespace {

// Bounds for one match: backtracking steps, backtracking depth and heap (KiB).
constexpr std::uint32_t kMatchLimit = 200'000;
constexpr std::uint32_t kDepthLimit = 5'000;
constexpr std::uint32_t kHeapLimitKib = 16 * 1024;

struct CompileContextDeleter {
  void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};

std::string error_text(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  return n < 0 ? "regular expression error " + std::to_string(code)
               : std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

struct Regex::Code {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  std::uint32_t captures = 0;
  ~Code() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }
};

std::expected<Regex, std::string> Regex::compile(std::string_view source, bool ignore_case) {
  if (auto error = ecmascript_syntax_error(source)) return std::unexpected(*error);
  auto translated = translate_class_sets(source);
  if (!translated) return std::unexpected(translated.error());
  std::unique_ptr<pcre2_compile_context, CompileContextDeleter> cctx(
      pcre2_compile_context_create(nullptr));
  if (!cctx) return std::unexpected(std::string("out of memory"));
  // ECMAScript's "\u{...}", "\uHHHH" and "\xHH" escapes.
  pcre2_set_compile_extra_options(cctx.get(), PCRE2_EXTRA_ALT_BSUX);
  // ECMAScript's "." stops at line terminators; CR and LF are the ones a URL component can hold.
  pcre2_set_newline(cctx.get(), PCRE2_NEWLINE_ANYCRLF);
  // "[^]" matches any code point and "[]" none, as in ECMAScript; "$" only at the very end.
  std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                          PCRE2_DOLLAR_ENDONLY | PCRE2_ANCHORED;
  if (ignore_case) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  auto code = std::make_shared<Code>();
  code->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated->data()), translated->size(),
                             options, &error, &offset, cctx.get());
  if (!code->code) return std::unexpected(error_text(error));
  pcre2_pattern_info(code->code, PCRE2_INFO_CAPTURECOUNT, &code->captures);
  // Compiled to machine code where PCRE2 can; otherwise the interpreter runs it. Both honour
  // the match limit.
  (void)pcre2_jit_compile(code->code, PCRE2_JIT_COMPLETE);
  code->context = pcre2_match_context_create(nullptr);
  if (!code->context) return std::unexpected(std::string("out of memory"));
  pcre2_set_match_limit(code->context, kMatchLimit);
  pcre2_set_depth_limit(code->context, kDepthLimit);
  pcre2_set_heap_limit(code->context, kHeapLimitKib);
  return Regex(std::move(code));
}

std::optional<std::vector<std::optional<std::string>>> Regex::exec(std::string_view subject) const {
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(code_->code, nullptr));
  if (!data) return std::nullopt;
  const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                             subject.size(), 0, 0, data.get(), code_->context);
  if (rc < 0) return std::nullopt;  // no match, invalid UTF-8 or a limit reached
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  if (ovector[1] != subject.size()) return std::nullopt;
  std::vector<std::optional<std::string>> groups(code_->captures);
  for (std::uint32_t i = 1; i <= code_->captures && static_cast<int>(i) < rc; ++i) {
    if (ovector[2 * i] == PCRE2_UNSET) continue;
    groups[i - 1] =
        std::string(subject.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]));
  }
  return groups;
}

bool Regex::test(std::string_view subject) const { return exec(subject).has_value(); }

namespace {

// One compiled Unicode property test. The compiled expression is immutable, so one instance is
// shared by all threads.
bool has_property(const Regex& property, char32_t c) {
  std::string s;
  append_utf8(s, c);
  return property.test(s);
}

}  // namespace

bool is_id_start(char32_t c) {
  static const Regex kIdStart = *Regex::compile("^\\p{ID_Start}$", false);
  return has_property(kIdStart, c);
}

bool is_id_continue(char32_t c) {
  static const Regex kIdContinue = *Regex::compile("^\\p{ID_Continue}$", false);
  return has_property(kIdContinue, c);
}

}  // namespace vantri::plataforma::urlpattern
