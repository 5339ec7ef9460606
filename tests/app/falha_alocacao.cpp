// Replaces the global operator new/delete of a test binary so that allocations can be made to
// fail; kept apart so no inlined allocator sees the replacement.
#include "app/falha_alocacao.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> armado{false};
}  // namespace

void vantri::teste::falhar_alocacoes(bool valor) { armado.store(valor); }

void* operator new(std::size_t tamanho) {
  if (armado.load()) throw std::bad_alloc();
  if (void* p = std::malloc(tamanho == 0 ? 1 : tamanho)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t tamanho) { return ::operator new(tamanho); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
