// The basic URL parser's states from scheme start to the authority: scheme, relative references
// and the slashes before an authority (https://url.spec.whatwg.org/#scheme-start-state onwards).
#include <array>

#include "plataforma/url/maquina.hpp"

namespace vantri::plataforma::url::detalhe {

namespace {

// ORing 0x20 folds an upper-case ASCII letter onto its lower-case form, e.g. 'A' (0x41) becomes
// 'a' (0x61), so one range test covers both cases.
constexpr bool is_alpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr bool is_scheme_code_point(int c) {
  return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
}
// A scheme code point lower-cased, or 0 for every other byte.
constexpr auto kSchemeMinusculo = [] {
  // Zero-initialised, so every byte that is not a scheme code point stays 0; no scheme code point
  // lower-cases to 0, which lets 0 act as the stop marker in the scheme state.
  std::array<char, 256> t{};
  for (int c = 0; c < 256; ++c)
    if (is_scheme_code_point(c)) t[c] = lower(static_cast<char>(c));
  return t;
}();

}  // namespace

// https://url.spec.whatwg.org/#scheme-start-state
Passo Maquina::scheme_start(int c) {
  // A scheme must open with an ASCII letter; the buffer collects the scheme already lower-cased.
  if (is_alpha(c)) {
    buffer_.push_back(lower(static_cast<char>(c)));
    state_ = Estado::scheme;
  } else if (!override_) {
    state_ = Estado::no_scheme;
    --pointer_;
  } else {
    return Passo::falhar;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#scheme-state
Passo Maquina::scheme(int c) {
  if (is_scheme_code_point(c)) {
    // The whole run of scheme code points in one turn.
    auto minusculo = [](char b) { return kSchemeMinusculo[static_cast<unsigned char>(b)]; };
    const auto inicio = static_cast<std::size_t>(pointer_);
    auto i = inicio;
    while (i < input_.size() && minusculo(input_[i]) != 0) ++i;
    const auto antes = buffer_.size();
    buffer_.append(input_.substr(inicio, i - inicio));
    for (auto k = antes; k < buffer_.size(); ++k) buffer_[k] = minusculo(buffer_[k]);
    pointer_ = static_cast<std::ptrdiff_t>(i) - 1;
    return Passo::seguir;
  }
  if (c == ':') {
    if (override_) {
      // A setter never turns a special scheme into a non-special one or back. Returning rather
      // than failing ends the setter with the record left as it was.
      if (is_special_scheme(url_.scheme) != is_special_scheme(buffer_)) return Passo::retornar;
      if ((url_.includes_credentials() || url_.port) && tipo_scheme(buffer_) == Scheme::file)
        return Passo::retornar;
      if (scheme_ == Scheme::file && url_.host && url_.host->empty()) return Passo::retornar;
    }
    // The buffer is cleared after the move because a moved-from string is left in an unspecified
    // state.
    set_scheme(std::move(buffer_));
    buffer_.clear();
    if (override_) {
      // For example, port 443 is dropped once the setter makes the scheme "https".
      if (url_.port && url_.port == default_port(scheme_)) url_.port.reset();
      return Passo::retornar;
    }
    if (scheme_ == Scheme::file) {
      state_ = Estado::file;
    } else if (special() && base_ && base_->scheme == url_.scheme) {
      state_ = Estado::special_relative_or_authority;
    } else if (special()) {
      state_ = Estado::special_authority_slashes;
    } else if (remaining().starts_with('/')) {
      state_ = Estado::path_or_authority;
      ++pointer_;
    } else {
      // With no "/" after the colon, as in "mailto:x", the rest is an opaque path, and the list
      // path is cleared first.
      url_.path.clear();
      url_.opaque_path = true;
      state_ = Estado::opaque_path;
    }
    return Passo::seguir;
  }
  if (!override_) {
    buffer_.clear();
    state_ = Estado::no_scheme;
    // No ":" ended the run: the whole input is reparsed as a relative reference. The machine
    // increments the pointer before reading, so -1 restarts at index 0.
    pointer_ = -1;  // start over from the first code point
    return Passo::seguir;
  }
  return Passo::falhar;
}

// https://url.spec.whatwg.org/#no-scheme-state
Passo Maquina::no_scheme(int c) {
  // A relative reference needs a base; an opaque base can only take a fragment.
  if (!base_ || (base_->opaque_path && c != '#')) return Passo::falhar;
  if (base_->opaque_path && c == '#') {
    set_scheme(base_->scheme);
    url_.path = base_->path;
    url_.opaque_path = true;
    if (base_->query) url_.query.emplace(*base_->query, url_.alocador());
    url_.fragment.emplace(url_.alocador());
    state_ = Estado::fragment;
  } else if (base_->scheme != "file") {
    state_ = Estado::relative;
    --pointer_;
  } else {
    state_ = Estado::file;
    --pointer_;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#special-relative-or-authority-state
Passo Maquina::special_relative_or_authority(int c) {
  // "//" starts an authority: the first "/" is c, and the increment skips the second.
  if (c == '/' && remaining().starts_with('/')) {
    state_ = Estado::special_authority_ignore_slashes;
    ++pointer_;
  } else {
    state_ = Estado::relative;
    --pointer_;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#path-or-authority-state
Passo Maquina::path_or_authority(int c) {
  if (c == '/') {
    state_ = Estado::authority;
  } else {
    state_ = Estado::path;
    --pointer_;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#relative-state
Passo Maquina::relative(int c) {
  // base_ is not null here: both states that lead here, no-scheme and
  // special-relative-or-authority, are only reached with a base.
  set_scheme(base_->scheme);
  if (is_slash(c)) {
    state_ = Estado::relative_slash;
    return Passo::seguir;
  }
  url_.username = base_->username;
  url_.password = base_->password;
  if (base_->host) url_.host.emplace(*base_->host, url_.alocador());
  url_.port = base_->port;
  url_.path = base_->path;
  if (base_->query) url_.query.emplace(*base_->query, url_.alocador());
  if (c == '?') {
    url_.query.emplace(url_.alocador());
    state_ = Estado::query;
  } else if (c == '#') {
    url_.fragment.emplace(url_.alocador());
    state_ = Estado::fragment;
  } else if (c != kEof) {
    // The base query copied above is dropped, because the input brings a path of its own.
    url_.query.reset();
    // Drops the base's last segment, e.g. base path "/a/b" becomes "/a" before the input's
    // segments are appended.
    shorten_path();
    state_ = Estado::path;
    --pointer_;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#relative-slash-state
Passo Maquina::relative_slash(int c) {
  if (special() && (c == '/' || c == '\\')) {
    state_ = Estado::special_authority_ignore_slashes;
  } else if (c == '/') {
    state_ = Estado::authority;
  } else {
    // "/x" against a base keeps the base's credentials, host and port but not its path.
    url_.username = base_->username;
    url_.password = base_->password;
    if (base_->host) url_.host.emplace(*base_->host, url_.alocador());
    url_.port = base_->port;
    state_ = Estado::path;
    --pointer_;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#special-authority-slashes-state
Passo Maquina::special_authority_slashes(int c) {
  state_ = Estado::special_authority_ignore_slashes;
  // Both slashes are consumed when "//" is present; otherwise c is read again by the next state.
  if (c == '/' && remaining().starts_with('/'))
    ++pointer_;
  else
    --pointer_;
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
Passo Maquina::special_authority_ignore_slashes(int c) {
  // Any run of "/" and "\\" is skipped before the authority.
  if (c != '/' && c != '\\') {
    state_ = Estado::authority;
    --pointer_;
  }
  return Passo::seguir;
}

}  // namespace vantri::plataforma::url::detalhe
