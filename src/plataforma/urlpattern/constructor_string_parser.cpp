// The constructor string parser's state machine, following the standard's steps. Tokens come from
// the lenient tokenizer; each component's text is cut from the input between state changes.
#include "plataforma/urlpattern/constructor_string_parser.hpp"

#include <vector>

#include "plataforma/urlpattern/canonicalize.hpp"
#include "plataforma/urlpattern/component.hpp"
#include "plataforma/urlpattern/tokenizer.hpp"

namespace vantri::plataforma::urlpattern {

namespace {

// Listed in URL order. init means no ":" has been seen yet, authority means "//" was seen but it
// is not yet known whether userinfo follows, and done ends the scan.
enum class State {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done
};

// Gives the UrlPatternInit member that receives the text of a state. init, authority and done have
// none and give nullptr, which is why change_state skips those three states before storing.
std::optional<std::string> UrlPatternInit::*field_for(State s) {
  switch (s) {
    case State::protocol:
      return &UrlPatternInit::protocol;
    case State::username:
      return &UrlPatternInit::username;
    case State::password:
      return &UrlPatternInit::password;
    case State::hostname:
      return &UrlPatternInit::hostname;
    case State::port:
      return &UrlPatternInit::port;
    case State::pathname:
      return &UrlPatternInit::pathname;
    case State::search:
      return &UrlPatternInit::search;
    case State::hash:
      return &UrlPatternInit::hash;
    default:
      return nullptr;
  }
}

// Walks the token list once. increment_ is the step added at the end of each loop pass;
// change_state and rewind set it to 0, so the next pass looks at the token where the new component
// starts.
class ConstructorStringParser {
 public:
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  std::expected<UrlPatternInit, UrlPatternError> run();

 private:
  // An index past the end falls back to the last token instead of reading past the vector.
  const Token& safe_token(std::size_t i) const {
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  // Only a plain, escaped or invalid character token counts. A "?" tokenized as a modifier, or a
  // ":" tokenized as the start of a name, does not.
  bool is_non_special_pattern_char(std::size_t i, std::string_view value) const {
    const Token& t = safe_token(i);
    if (t.value != value) return false;
    return t.type == TokenType::character || t.type == TokenType::escaped_char ||
           t.type == TokenType::invalid_char;
  }
  bool is_char(std::string_view value) const { return is_non_special_pattern_char(index_, value); }
  // A "?" starts the search either as a plain character, or as a modifier token with nothing
  // before it to modify. In "/:id?" it follows a name and stays a modifier. At index 0, or after
  // fixed text, it is taken as the search delimiter.
  bool is_search_prefix() const {
    if (is_char("?")) return true;
    if (tokens_[index_].value != "?") return false;
    if (index_ == 0) return true;
    const TokenType previous = safe_token(index_ - 1).type;
    return !(previous == TokenType::name || previous == TokenType::regexp ||
             previous == TokenType::close || previous == TokenType::asterisk);
  }
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(index_ + 1, "/") &&
           is_non_special_pattern_char(index_ + 2, "/");
  }
  // Cuts the input between the byte offset of the component's first token and that of the current
  // token, which is excluded.
  std::string make_component_string() const {
    const std::size_t start = safe_token(component_start_).index;
    const std::size_t end = tokens_[index_].index;
    return std::string(input_.substr(start, end - start));
  }
  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }
  void rewind_and_set_state(State s) {
    rewind();
    state_ = s;
  }
  void change_state(State new_state, std::size_t skip);
  std::expected<void, UrlPatternError> compute_protocol_matches_special_scheme();

  std::string_view input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  // component_start_ is the token index where the current component's text begins; rewinding
  // returns index_ to it.
  std::size_t component_start_ = 0, index_ = 0, increment_ = 1;
  // group_depth_ counts open "{" tokens so delimiters inside a group never change state.
  // ipv6_depth_ counts "[" in the hostname so a ":" inside an IPv6 literal is not taken as the
  // port separator.
  std::size_t group_depth_ = 0, ipv6_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::init;
};

void ConstructorStringParser::change_state(State new_state, std::size_t skip) {
  // Stores the text of the component being left.
  if (state_ != State::init && state_ != State::authority && state_ != State::done) {
    result_.*field_for(state_) = make_component_string();
  }
  if (state_ != State::init && new_state != State::done) {
    const bool before_host = state_ == State::protocol || state_ == State::authority ||
                             state_ == State::username || state_ == State::password;
    const bool before_path = before_host || state_ == State::hostname || state_ == State::port;
    if (before_host &&
        (new_state == State::port || new_state == State::pathname || new_state == State::search ||
         new_state == State::hash) &&
        !result_.hostname) {
      result_.hostname = "";
    }
    if (before_path && (new_state == State::search || new_state == State::hash) &&
        !result_.pathname) {
      result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
    }
    if ((before_path || state_ == State::pathname) && new_state == State::hash && !result_.search) {
      result_.search = "";
    }
  }
  state_ = new_state;
  // skip steps over the delimiter tokens, such as ":" or "://", so they stay out of the next
  // component's text.
  index_ += skip;
  component_start_ = index_;
  increment_ = 0;
}

std::expected<void, UrlPatternError>
ConstructorStringParser::compute_protocol_matches_special_scheme() {
  // Compiles the protocol text seen so far with protocol canonicalization, to learn whether it can
  // match a special scheme; any compile error is passed up.
  auto component =
      compile_component(make_component_string(), canonicalize_protocol, kDefaultOptions);
  if (!component) return std::unexpected(component.error());
  protocol_matches_special_scheme_ = component->matches_special_scheme();
  return {};
}

std::expected<UrlPatternInit, UrlPatternError> ConstructorStringParser::run() {
  while (index_ < tokens_.size()) {
    increment_ = 1;
    if (tokens_[index_].type == TokenType::end) {
      // Reaching the end while still in init means no ":" was found, so the input is relative. The
      // scan rewinds to the start and re-reads it as pathname, search or hash, chosen by the first
      // token; e.g. "/foo?x" gives pathname "/foo" and search "x".
      if (state_ == State::init) {
        rewind();
        if (is_char("#")) {
          change_state(State::hash, 1);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else {
          change_state(State::pathname, 0);
        }
        index_ += increment_;
        continue;
      }
      if (state_ == State::authority) {
        rewind_and_set_state(State::hostname);
        index_ += increment_;
        continue;
      }
      change_state(State::done, 0);
      break;
    }
    if (tokens_[index_].type == TokenType::open) {
      ++group_depth_;
      index_ += increment_;
      continue;
    }
    // Inside a group only a close token matters. After the close is counted, it falls through to
    // the switch, where it is not a plain character and changes nothing.
    if (group_depth_ > 0) {
      if (tokens_[index_].type == TokenType::close) {
        --group_depth_;
      } else {
        index_ += increment_;
        continue;
      }
    }
    switch (state_) {
      case State::init:
        // A ":" outside any group makes the input absolute; rewinding re-reads the text before it
        // as the protocol.
        if (is_char(":")) rewind_and_set_state(State::protocol);
        break;
      case State::protocol:
        if (is_char(":")) {
          if (auto r = compute_protocol_matches_special_scheme(); !r) {
            return std::unexpected(r.error());
          }
          State next = State::pathname;
          std::size_t skip = 1;
          // "://" skips ":" and both slashes into authority. A special scheme without slashes, as
          // in "https:example.com", still goes to authority, skipping only ":".
          if (next_is_authority_slashes()) {
            next = State::authority;
            skip = 3;
          } else if (protocol_matches_special_scheme_) {
            next = State::authority;
          }
          change_state(next, skip);
        }
        break;
      case State::authority:
        // An "@" means userinfo precedes the host, so the component is re-read from its start as
        // username. A path, search or hash delimiter means there is none, so it is re-read as
        // hostname.
        if (is_char("@")) {
          rewind_and_set_state(State::username);
        } else if (is_char("/") || is_search_prefix() || is_char("#")) {
          rewind_and_set_state(State::hostname);
        }
        break;
      case State::username:
        if (is_char(":")) {
          change_state(State::password, 1);
        } else if (is_char("@")) {
          change_state(State::hostname, 1);
        }
        break;
      case State::password:
        if (is_char("@")) change_state(State::hostname, 1);
        break;
      case State::hostname:
        if (is_char("[")) {
          ++ipv6_depth_;
        } else if (is_char("]")) {
          if (ipv6_depth_ > 0) --ipv6_depth_;
        } else if (is_char(":") && ipv6_depth_ == 0) {
          change_state(State::port, 1);
        } else if (is_char("/")) {
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_char("#")) {
          change_state(State::hash, 1);
        }
        break;
      case State::port:
        if (is_char("/")) {
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_char("#")) {
          change_state(State::hash, 1);
        }
        break;
      case State::pathname:
        if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_char("#")) {
          change_state(State::hash, 1);
        }
        break;
      case State::search:
        if (is_char("#")) change_state(State::hash, 1);
        break;
      case State::hash:
      case State::done:
        break;
    }
    index_ += increment_;
  }
  // Any input that set a hostname also gets port "", even when no ":" port separator appeared.
  if (result_.hostname && !result_.port) result_.port = "";
  return std::move(result_);
}

}  // namespace

std::expected<UrlPatternInit, UrlPatternError> parse_constructor_string(std::string_view input) {
  // Uses the lenient policy, since this text is only split into components here; each component is
  // parsed again later.
  auto tokens = tokenize(input, TokenizePolicy::lenient);
  if (!tokens) return std::unexpected(tokens.error());
  return ConstructorStringParser(input, std::move(*tokens)).run();
}

}  // namespace vantri::plataforma::urlpattern
