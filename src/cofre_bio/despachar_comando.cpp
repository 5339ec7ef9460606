// PLACEHOLDER: the vault's dispatcher replaces this.
#include "cofre_bio/despachar_comando.hpp"

namespace vantri::cofre_bio {

bool despachar_comando(plataforma::shell::ChamadaPagina&) { return false; }

}  // namespace vantri::cofre_bio
