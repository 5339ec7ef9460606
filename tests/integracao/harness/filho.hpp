// Runs a piece of a test in a forked child, so that each scenario meets libsecret's per-process
// service object fresh, on the bus that scenario chose. The parent must not have used GLib.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantri::testes::integracao {

// Sets DBUS_SESSION_BUS_ADDRESS to `endereco` in a child, runs `corpo` there and returns what it
// returned; none when the child crashed or gave nothing within `limite_s` seconds.
std::optional<std::vector<std::int64_t>> em_processo_filho(
    const std::string& endereco, const std::function<std::vector<std::int64_t>()>& corpo,
    int limite_s = 120);

}  // namespace vantri::testes::integracao
