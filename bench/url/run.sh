#!/usr/bin/env bash
# Builds and runs the URL parser benchmark (release build with debug info); prints ns per URL.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset default >/dev/null
cmake --build --preset default -j3 --target bench_url
build/default/bench/url/bench_url --benchmark_repetitions="${1:-3}" --benchmark_report_aggregates_only=true
