// A private D-Bus session bus for one test binary, from a configuration without service
// activation (no service directories), so nothing outside the test can answer on it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/pasta_temporaria.hpp"
#include "opener/processo_teste.hpp"

namespace vantri::teste {

class BarramentoPrivado {
 public:
  BarramentoPrivado() {
    auto configuracao = pasta_ / "sessao.conf";
    std::ofstream(configuracao)
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)"
        << pasta_.caminho().string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    daemon_ = std::make_unique<Processo>(std::vector<std::string>{
        "dbus-daemon", "--config-file=" + configuracao.string(), "--nofork", "--print-address=1"});
    auto endereco = daemon_->ler_linha();
    if (!endereco || endereco->empty()) throw std::runtime_error("dbus-daemon não respondeu");
    endereco_ = *endereco;
  }

  const std::string& endereco() const { return endereco_; }
  // Makes this bus the session bus of the process (before anything connects to one).
  void usar_como_sessao() const { ::setenv("DBUS_SESSION_BUS_ADDRESS", endereco_.c_str(), 1); }

 private:
  PastaTemporaria pasta_;
  std::unique_ptr<Processo> daemon_;
  std::string endereco_;
};

}  // namespace vantri::teste
