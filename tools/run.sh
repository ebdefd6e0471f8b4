#!/usr/bin/env bash
# Installs what is needed, builds the standalone application and the VST3 and LV2 plug-ins, and
# starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMBRA_TESTS=OFF -DVELLUMBRA_BENCH=OFF
cmake --build build --target Vellumbra_Standalone Vellumbra_VST3 Vellumbra_LV2
exec ./build/Vellumbra_artefacts/Release/Standalone/Vellumbra
