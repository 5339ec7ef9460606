// A file descriptor owned for its lifetime: closed exactly once, when its owner dies.
#pragma once

#include <unistd.h>

#include <utility>

namespace vantri::plataforma::atualizador {

class Descritor {
 public:
  Descritor() = default;
  explicit Descritor(int fd) : fd_(fd) {}
  Descritor(Descritor&& outro) noexcept : fd_(std::exchange(outro.fd_, -1)) {}
  Descritor& operator=(Descritor&& outro) noexcept {
    if (this != &outro) {
      fechar();
      fd_ = std::exchange(outro.fd_, -1);
    }
    return *this;
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  ~Descritor() { fechar(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  void fechar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

}  // namespace vantri::plataforma::atualizador
