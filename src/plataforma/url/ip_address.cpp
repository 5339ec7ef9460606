// IPv4 and IPv6 address parsers and serializers, step by step as
// https://url.spec.whatwg.org/#ip-address.
#include "plataforma/url/ip_address.hpp"

namespace vantri::plataforma::url::detalhe {

namespace {

// The clamp value is one more than 2^32, so any part that grew past 2^32 stays above every limit
// parse_ipv4 checks.
constexpr std::uint64_t kDemais = (std::uint64_t{1} << 32) + 1;

// Returns the hex value of `c`, or -1 when `c` is not a hex digit or its value is not below
// `radix`; for example, '8' with radix 8 gives -1.
int valor_digito(char c, int radix) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  return v < radix ? v : -1;
}

bool is_hex(char c) { return valor_digito(c, 16) >= 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Returns the part's value: "0x" or "0X" selects hex, any other leading "0" followed by more
// characters selects octal, and anything else is decimal. A digit that is not valid for the radix
// fails, so "09" fails.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // Only "0x" or "0X" can leave nothing here, and it counts as zero.
  if (input.empty()) return 0;
  std::uint64_t valor = 0;
  for (char c : input) {
    const int d = valor_digito(c, radix);
    if (d < 0) return std::nullopt;
    valor = valor * radix + d;
    if (valor >= kDemais) valor = kDemais;  // clamp: keeps checking digits without overflow
  }
  return valor;
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::array<std::uint64_t, 4> numeros{};
  std::size_t quantos = 0;
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);  // one trailing dot is allowed
  // An empty part, such as the middle one in "1..2", or an empty input, fails in
  // parse_ipv4_number.
  while (true) {
    const auto ponto = input.find('.');
    if (quantos == 4) return std::nullopt;  // more than four parts
    const auto n = parse_ipv4_number(input.substr(0, ponto));
    if (!n) return std::nullopt;
    numeros[quantos++] = *n;
    if (ponto == std::string_view::npos) break;
    input.remove_prefix(ponto + 1);
  }
  for (std::size_t i = 0; i + 1 < quantos; ++i)
    if (numeros[i] > 255) return std::nullopt;
  const std::uint64_t ultimo = numeros[quantos - 1];
  // The last part fills the bytes the other parts leave free, 5 - quantos of them: with "1.2.3" it
  // must be below 2^16, and a lone part must be below 2^32.
  if (ultimo >= (std::uint64_t{1} << (8 * (5 - quantos)))) return std::nullopt;
  std::uint64_t ipv4 = ultimo;
  // Each earlier part goes into byte 3 - i, so "1.2.3" gives 0x01000000 + 0x00020000 + 3.
  for (std::size_t i = 0; i + 1 < quantos; ++i) ipv4 += numeros[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

// The most significant byte is written first, as dotted decimal.
std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((address >> (8 * i)) & 0xFF);
    if (i != 0) out.push_back('.');
  }
  return out;
}

std::optional<Ipv6> parse_ipv6(std::string_view input) {
  Ipv6 address{};
  std::size_t piece_index = 0, pointer = 0;
  std::optional<std::size_t> compress;
  const std::size_t n = input.size();
  auto at = [&](std::size_t i) { return i < n ? input[i] : '\0'; };
  auto eof = [&] { return pointer >= n; };

  // A leading ':' must start "::"; compress records the piece index where the zero pieces will
  // later be inserted.
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    compress = ++piece_index;
  }
  while (!eof()) {
    if (piece_index == 8) return std::nullopt;
    // A ':' at the start of a piece is the second half of "::", because the first ':' was consumed
    // at the end of the previous piece. A second "::" fails.
    if (input[pointer] == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0, length = 0;
    // At most four hex digits are read; a fifth leaves the pointer on a hex digit, which fails
    // below.
    while (length < 4 && !eof() && is_hex(input[pointer])) {
      value = value * 16 + valor_digito(input[pointer], 16);
      ++pointer;
      ++length;
    }
    // A '.' starts an embedded IPv4 tail. The hex digits just read are reread as decimal, and two
    // pieces must still be free.
    if (!eof() && input[pointer] == '.') {
      if (length == 0) return std::nullopt;
      pointer -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (!eof()) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (input[pointer] == '.' && numbers_seen < 4)
            ++pointer;
          else
            return std::nullopt;
        }
        if (eof() || !is_digit(input[pointer])) return std::nullopt;
        while (!eof() && is_digit(input[pointer])) {
          const int number = input[pointer] - '0';
          // A number that starts with 0 cannot have more digits, so "01" fails.
          if (ipv4_piece == -1)
            ipv4_piece = number;
          else if (ipv4_piece == 0)
            return std::nullopt;
          else
            ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        // Two numbers fill each piece, so "1.2" gives 0x0102.
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    } else if (!eof() && input[pointer] == ':') {
      ++pointer;
      // A single ':' at the end of the input fails.
      if (eof()) return std::nullopt;
    } else if (!eof()) {
      return std::nullopt;
    }
    address[piece_index++] = static_cast<std::uint16_t>(value);
  }
  // The pieces after compress are moved to the end. For "1::2", address starts as {1,2,0,…},
  // compress is 1 and swaps is 1, so pieces 7 and 1 are swapped, giving {1,0,…,0,2}.
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6& address) {
  // The first longest run of two or more zero pieces is compressed to "::".
  std::size_t comp_inicio = 8, comp_tam = 1;
  // Because comp_tam starts at 1 and the comparison is strict, a lone zero or a later run of equal
  // length never wins; comp_inicio left at 8 means no compression.
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > comp_tam) {
      comp_inicio = i;
      comp_tam = j - i;
    }
    i = j;
  }
  std::string out;
  constexpr char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < 8; ++i) {
    // Only one ':' is written at the run unless it starts the address, because the piece before it
    // already wrote its ':'. For example, {1,0,…,0} becomes "1::".
    if (i == comp_inicio) {
      out += i == 0 ? "::" : ":";
      i += comp_tam - 1;
      continue;
    }
    const unsigned v = address[i];
    bool inicio = false;
    // Leading zero digits are dropped, but s == 0 always writes the last digit, so zero becomes
    // "0".
    for (int s = 12; s >= 0; s -= 4) {
      const unsigned d = (v >> s) & 0xF;
      if (d != 0 || inicio || s == 0) {
        out.push_back(hex[d]);
        inicio = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  return out;
}

}  // namespace vantri::plataforma::url::detalhe
