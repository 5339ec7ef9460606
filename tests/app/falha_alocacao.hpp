// Allocation failure on demand for one test binary: while armed, operator new throws bad_alloc.
#pragma once

namespace vantri::teste {

void falhar_alocacoes(bool armado);

// Arms the failure for its lifetime.
struct AlocacoesFalham {
  AlocacoesFalham() { falhar_alocacoes(true); }
  ~AlocacoesFalham() { falhar_alocacoes(false); }
  AlocacoesFalham(const AlocacoesFalham&) = delete;
  AlocacoesFalham& operator=(const AlocacoesFalham&) = delete;
};

}  // namespace vantri::teste
