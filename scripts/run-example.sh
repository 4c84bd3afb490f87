#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the example rolling
# schedule of examples/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j "$(nproc)" --target OstrelFroid OstrelPasse > /dev/null
scripts/run-schedule.sh build/release/bin examples/schedule.txt examples/parametres.txt \
  examples/rheologie.txt examples/profil_initial.txt build/example-run
