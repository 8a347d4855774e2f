#!/usr/bin/env bash
# Builds the program and runs it on generated sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default
cmake --build --preset default --target qh_probe
./build/default/tools/probe/qh_probe
