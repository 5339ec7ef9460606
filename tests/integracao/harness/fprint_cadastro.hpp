// Enrolling a finger through fprintd's D-Bus API, as a person would at the system settings.
#pragma once

#include <functional>
#include <string>

namespace vantri::testes::integracao {

// Claims the default reader on the bus at `endereco`, runs EnrollStart(dedo) and calls
// `escanear` for each stage until the enrollment completes; releases the reader. True on success.
bool cadastrar_dedo(const std::string& endereco, const std::string& dedo,
                    const std::function<bool()>& escanear);

}  // namespace vantri::testes::integracao
