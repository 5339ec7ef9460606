// Wiping secret bytes: explicit_bzero is not removed by the optimiser.
#include <string.h>

#include "plataforma/chaveiro/chaveiro.hpp"

namespace vantri::plataforma::chaveiro {

BytesSecretos& BytesSecretos::operator=(BytesSecretos&& outro) noexcept {
  if (this != &outro) {
    apagar();
    bytes_ = std::move(outro.bytes_);
    outro.apagar();
  }
  return *this;
}

void BytesSecretos::apagar() {
  if (!bytes_.empty()) explicit_bzero(bytes_.data(), bytes_.size());
  bytes_.clear();
}

}  // namespace vantri::plataforma::chaveiro
