// A private graphical session for tests that start GTK: an Xvfb display of its own (a free
// display number chosen by Xvfb), a session bus without service activation, and private XDG
// directories, all set in this process's environment and removed when the object dies.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vantri::testes {

class AmbienteGrafico {
 public:
  // Starts everything; throws std::runtime_error when a part cannot start.
  AmbienteGrafico();
  ~AmbienteGrafico();
  AmbienteGrafico(const AmbienteGrafico&) = delete;
  AmbienteGrafico& operator=(const AmbienteGrafico&) = delete;

  const std::filesystem::path& pasta() const { return pasta_; }
  const std::string& tela() const { return tela_; }

 private:
  std::filesystem::path pasta_;
  std::string tela_;
  pid_t xvfb_ = -1;
  pid_t barramento_ = -1;
};

}  // namespace vantri::testes
