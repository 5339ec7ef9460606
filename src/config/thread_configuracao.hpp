// The start-up step that builds the configuration record on a short-lived thread of its own,
// with an 8 MiB stack, and reports a failure the way every start-up failure is reported.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "plataforma/shell/configuracao_app.hpp"

namespace vantri::config {

using MontadorConfiguracao =
    std::function<std::expected<plataforma::shell::ConfiguracaoApp, std::string>(
        plataforma::shell::Recursos)>;

// Runs `montar` with `recursos` on the configuration thread and waits for it. On any failure
// (the thread cannot start, the build returns an error or throws) it writes what failed to
// standard error, followed by a line saying the generated configuration failed, and gives none;
// the entry point then ends with its failure status.
std::optional<plataforma::shell::ConfiguracaoApp> montar_em_thread(
    plataforma::shell::Recursos recursos, const MontadorConfiguracao& montar);

}  // namespace vantri::config
