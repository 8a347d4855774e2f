#!/usr/bin/env bash
# Builds everything with the given preset (default: "default") and runs every test.
# QH_JOBS caps build and test parallelism (default: every processor); QH_WERROR=ON turns warnings into
# errors.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
jobs="${QH_JOBS:-$(nproc)}"
bash tools/install-deps.sh
cmake --preset "$preset" -DQH_WERROR="${QH_WERROR:-OFF}"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
