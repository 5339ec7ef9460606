// Watches fprintd's verification signals on the bus, so a test can scan a finger at the moment the
// reader asks for one and count the attempts it saw.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vantri::testes::integracao {

class ObservadorVerificacao {
 public:
  // Listens on the bus at `endereco` until destroyed.
  explicit ObservadorVerificacao(const std::string& endereco);
  ~ObservadorVerificacao();
  ObservadorVerificacao(const ObservadorVerificacao&) = delete;
  ObservadorVerificacao& operator=(const ObservadorVerificacao&) = delete;

  // Signals seen so far, in order: "selected" for VerifyFingerSelected, else the VerifyStatus
  // result.
  std::vector<std::string> eventos() const;
  // Waits until `n` signals were seen; false when `limite` passed first.
  bool esperar(std::size_t n, std::chrono::milliseconds limite) const;

  struct Estado;

 private:
  std::shared_ptr<Estado> estado_;
};

}  // namespace vantri::testes::integracao
