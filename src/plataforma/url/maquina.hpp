// The basic URL parser's state machine: its variables and one function per state. Shared by the
// two files that implement the states; nothing outside the parser uses it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/url/parser.hpp"

namespace vantri::plataforma::url::detalhe {

// What a state asks of the loop after it ran.
enum class Passo { seguir, retornar, falhar };

class Maquina {
 public:
  static constexpr int kEof = -1;

  Maquina(std::string_view input, const VistaBase* base, Registro& url,
          std::optional<Estado> state_override, Estado inicial)
      : input_(input), base_(base), url_(url), override_(state_override), state_(inicial) {}

  Resultado rodar();

 private:
  int at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < input_.size()
               ? static_cast<unsigned char>(input_[i])
               : kEof;
  }
  // The input after the current code point ("remaining").
  std::string_view remaining() const {
    const auto inicio = static_cast<std::size_t>(pointer_ + 1);
    return inicio < input_.size() ? input_.substr(inicio) : std::string_view{};
  }
  bool special() const { return is_special_scheme(url_.scheme); }
  // c is "/" or, in a special URL, "\".
  bool is_slash(int c) const { return c == '/' || (c == '\\' && special()); }

  void shorten_path();
  void append_path_segment(std::string_view segment) {
    url_.path.push_back('/');
    url_.path.append(segment);
  }

  Passo scheme_start(int c);
  Passo scheme(int c);
  Passo no_scheme(int c);
  Passo special_relative_or_authority(int c);
  Passo path_or_authority(int c);
  Passo relative(int c);
  Passo relative_slash(int c);
  Passo special_authority_slashes(int c);
  Passo special_authority_ignore_slashes(int c);
  Passo authority(int c);
  Passo host(int c);
  Passo port(int c);
  Passo file(int c);
  Passo file_slash(int c);
  Passo file_host(int c);
  Passo path_start(int c);
  Passo path(int c);
  Passo opaque_path(int c);
  Passo query(int c);
  Passo fragment(int c);

  std::string_view input_;
  const VistaBase* base_;
  Registro& url_;
  std::optional<Estado> override_;
  Estado state_;
  std::ptrdiff_t pointer_ = 0;
  std::string buffer_;
  bool at_sign_seen_ = false, inside_brackets_ = false, password_token_seen_ = false;
};

}  // namespace vantri::plataforma::url::detalhe
