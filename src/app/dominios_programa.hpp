// The hosts that belong to the program: the service's domain and the age-verification
// provider's, each with its subdomains at any depth.
#pragma once

#include <string_view>

#include "config/dominios.hpp"

namespace vantri::app {

// The host equals `dominio` or ends with "." followed by it; byte for byte, since the URL parser
// has already lowered special hosts and put them in their ASCII form.
inline bool no_dominio(std::string_view host, std::string_view dominio) {
  if (host == dominio) return true;
  return host.size() > dominio.size() && host.ends_with(dominio) &&
         host[host.size() - dominio.size() - 1] == '.';
}

inline bool dominio_do_programa(std::string_view host) {
  return no_dominio(host, config::DOMINIO_SERVICO) || no_dominio(host, config::DOMINIO_VERIFICACAO);
}

}  // namespace vantri::app
