// Owning references to GObjects for the shell's GTK and WebKit adapter files: one unref when the
// owner dies, never a leak or a double release. Only the adapter files include this header.
#pragma once

#include <glib-object.h>

#include <utility>

namespace vantri::plataforma::shell {

template <class T>
class ObjetoG {
 public:
  ObjetoG() = default;
  // Takes over a reference the caller owns (a "transfer full" return, or a new object).
  static ObjetoG assumir(T* objeto) { return ObjetoG(objeto); }
  // Adds a reference of its own to an object borrowed from elsewhere.
  static ObjetoG referenciar(T* objeto) {
    if (objeto != nullptr) g_object_ref(objeto);
    return ObjetoG(objeto);
  }
  ObjetoG(ObjetoG&& outro) noexcept : objeto_(std::exchange(outro.objeto_, nullptr)) {}
  ObjetoG& operator=(ObjetoG&& outro) noexcept {
    if (this != &outro) {
      soltar();
      objeto_ = std::exchange(outro.objeto_, nullptr);
    }
    return *this;
  }
  ObjetoG(const ObjetoG&) = delete;
  ObjetoG& operator=(const ObjetoG&) = delete;
  ~ObjetoG() { soltar(); }

  T* get() const { return objeto_; }
  explicit operator bool() const { return objeto_ != nullptr; }
  void soltar() {
    if (objeto_ != nullptr) g_object_unref(std::exchange(objeto_, nullptr));
  }

 private:
  explicit ObjetoG(T* objeto) : objeto_(objeto) {}
  T* objeto_ = nullptr;
};

// A g_malloc'ed string, freed with g_free.
class TextoG {
 public:
  explicit TextoG(char* texto) : texto_(texto) {}
  TextoG(const TextoG&) = delete;
  TextoG& operator=(const TextoG&) = delete;
  ~TextoG() { g_free(texto_); }
  const char* get() const { return texto_ != nullptr ? texto_ : ""; }
  bool vazio() const { return texto_ == nullptr; }

 private:
  char* texto_;
};

}  // namespace vantri::plataforma::shell
