// Small helpers both benchmark programs share: the process's resident memory and a clock.
#pragma once

#include <chrono>
#include <fstream>
#include <string>

namespace vantri::bench {

// VmRSS of this process in KiB, from /proc/self/status.
inline long rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string linha;
  while (std::getline(status, linha)) {
    if (linha.rfind("VmRSS:", 0) == 0) return std::stol(linha.substr(6));
  }
  return -1;
}

inline double ms_desde(std::chrono::steady_clock::time_point inicio) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio)
      .count();
}

}  // namespace vantri::bench
