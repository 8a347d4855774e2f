#!/usr/bin/env bash
# Builds the program and runs it on the sample game data written into build/default/run: in a window when
# a display is there, headless otherwise. Its settings and save folders go there too, not to the user's own
# configuration folder; it stops by itself after 600 message passes (about ten seconds).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default
cmake --build --preset default --target qh_game qh_sample_data
mkdir -p build/default/run
cd build/default/run
../tools/sampledata/qh_sample_data .
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then headless=0; else headless=1; fi
XDG_CONFIG_HOME="$PWD/config" XDG_RUNTIME_DIR="$PWD" QH_HEADLESS=$headless QH_CLOSE_AFTER_PUMPS=600 ../app/qh_game
echo "qh_game exited with $?; settings written to build/default/run/config/Dorvane/Steam/R7T/config.xml"
