// Glob compilation into elements and matching by the greedy star-backtracking walk, which
// returns to the last "*" only: O(text × pattern) at worst, never exponential.
#include "plataforma/urlpattern/glob.hpp"

#include <algorithm>

#include "plataforma/urlpattern/tokenizer.hpp"

namespace vantri::plataforma::urlpattern {

namespace {

Glob::Element make(Glob::Element::Kind kind, char32_t literal = 0) {
  Glob::Element e;
  e.kind = kind;
  e.literal = literal;
  return e;
}

std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out.push_back(decode_code_point(s, i, i));
  return out;
}

// any_run never matches a single character here; matches handles it by recording a backtrack
// point.
bool element_matches(const Glob::Element& e, char32_t c) {
  switch (e.kind) {
    case Glob::Element::Kind::literal:
      return e.literal == c;
    case Glob::Element::Kind::any_one:
      return true;
    case Glob::Element::Kind::set: {
      const bool in = std::any_of(e.ranges.begin(), e.ranges.end(),
                                  [&](const auto& r) { return c >= r.first && c <= r.second; });
      // Negation flips membership: "[!a-c]" accepts "d" but not "b".
      return in != e.negated;
    }
    case Glob::Element::Kind::any_run:
      break;
  }
  return false;
}

}  // namespace

std::expected<Glob, std::string> Glob::compile(std::string_view pattern) {
  if (!is_valid_utf8(pattern)) return std::unexpected(std::string("glob is not valid UTF-8"));
  const std::vector<char32_t> p = code_points(pattern);
  Glob glob;
  glob.pattern_ = std::string(pattern);
  using Kind = Element::Kind;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char32_t c = p[i];
    // Consecutive stars collapse into one element, so "a**b" compiles to literal, any_run,
    // literal.
    if (c == '*') {
      // Consecutive stars match what one star matches.
      if (glob.elements_.empty() || glob.elements_.back().kind != Kind::any_run) {
        glob.elements_.push_back(make(Kind::any_run));
      }
    } else if (c == '?') {
      glob.elements_.push_back(make(Kind::any_one));
    } else if (c == '\\') {
      if (++i == p.size()) return std::unexpected(std::string("glob ends with \"\\\""));
      glob.elements_.push_back(make(Kind::literal, p[i]));
    } else if (c == '[') {
      Element set = make(Kind::set);
      std::size_t j = i + 1;
      // A leading "!" or "^" negates the set.
      if (j < p.size() && (p[j] == '!' || p[j] == '^')) {
        set.negated = true;
        ++j;
      }
      bool closed = false;
      for (bool first = true; j < p.size(); first = false) {
        // A "]" directly after "[" or the negation mark is a member, so "[]a]" matches "]" or "a".
        if (p[j] == ']' && !first) {
          closed = true;
          break;
        }
        char32_t lo = p[j];
        if (lo == '\\') {
          // A backslash at the very end leaves closed false, which is reported as an unclosed "[".
          if (++j == p.size()) break;
          lo = p[j];
        }
        char32_t hi = lo;
        // Only a "-" followed by a character other than "]" forms a range. "[a-]" holds "a" and
        // "-" as single members.
        if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
          j += 2;
          hi = p[j];
          if (hi == '\\') {
            if (++j == p.size()) break;
            hi = p[j];
          }
          if (hi < lo) return std::unexpected(std::string("glob has a reversed range"));
        }
        set.ranges.emplace_back(lo, hi);
        ++j;
      }
      if (!closed) return std::unexpected(std::string("glob has an unclosed \"[\""));
      glob.elements_.push_back(std::move(set));
      // j is on the closing "]"; the loop's ++i then moves past it.
      i = j;
    } else {
      glob.elements_.push_back(make(Kind::literal, c));
    }
  }
  return glob;
}

// Keeps only the last "*" and the text position it started at. On a mismatch, that star takes one
// more character and matching resumes after it. For "a*c" against "abc": "a" matches, the star is
// recorded at text 1, "b" fails against "c", the star takes "b", and "c" matches.
bool Glob::matches(std::string_view text) const {
  const std::vector<char32_t> t = code_points(text);
  std::size_t pi = 0, ti = 0;
  std::size_t star = elements_.size(), star_text = 0;
  while (ti < t.size()) {
    if (pi < elements_.size() && elements_[pi].kind == Element::Kind::any_run) {
      star = pi++;
      star_text = ti;
    } else if (pi < elements_.size() && element_matches(elements_[pi], t[ti])) {
      ++pi;
      ++ti;
    } else if (star != elements_.size()) {
      pi = star + 1;
      ti = ++star_text;
    } else {
      return false;
    }
  }
  while (pi < elements_.size() && elements_[pi].kind == Element::Kind::any_run) ++pi;
  return pi == elements_.size();
}

}  // namespace vantri::plataforma::urlpattern
