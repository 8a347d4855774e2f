#!/usr/bin/env bash
# Builds the program and runs it headless. Its settings and save folders go to build/default/run, not to
# the user's own configuration folder; it stops by itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default
cmake --build --preset default --target qh_game
mkdir -p build/default/run
cd build/default/run
XDG_CONFIG_HOME="$PWD/config" XDG_RUNTIME_DIR="$PWD" QH_HEADLESS=1 QH_CLOSE_AFTER_PUMPS=600 ../app/qh_game
echo "qh_game exited with $?; settings written to build/default/run/config/Dorvane/Steam/R7T/config.xml"
