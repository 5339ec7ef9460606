// The keychain port on the user's Secret Service (gnome-keyring and the like), emulating the
// data-protection keychain rules the vault relies on. Built by main through the factory below.
#pragma once

#include <chrono>
#include <memory>

#include "plataforma/chaveiro/chaveiro.hpp"

namespace vantri::plataforma::chaveiro::secret_service {

struct OpcoesSecretService {
  // Time limit of one keychain operation (all its D-Bus calls together).
  std::chrono::milliseconds prazo{5000};
};

// Items live in the default collection, found by the attributes `service` and `account`.
// - An item added with kBiometriaConjuntoAtual records a digest of its context's biometric-domain
//   state. A data read then needs a context that passed evaluation, and answers
//   kItemNaoEncontrado when that context's domain state differs from the recorded one (the
//   enrolled fingers changed), kAutenticacaoFalhou when the context cannot tell its state now.
// - A search with a context that does not allow interaction answers kInteracaoNaoPermitida for an
//   existing protected item (kItemNaoEncontrado for none); a protected data read without an
//   evaluated context answers the same, as this adapter never prompts.
// - Adding an item whose service and account already exist answers kItemDuplicado.
// - A locked collection: kInteracaoNaoPermitida; no bus or no Secret Service: kIndisponivel; a
//   daemon that does not answer in time or another failure: kComponenteInterno.
// The Secret Service itself does not bind an item to a fingerprint: any program of the same user
// can read these items through the Secret Service API.
std::unique_ptr<Chaveiro> criar_chaveiro_secret_service(OpcoesSecretService opcoes = {});

}  // namespace vantri::plataforma::chaveiro::secret_service
