#!/usr/bin/env bash
# Sets up the machine, builds Quillmoor and runs every test. Non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh
source tools/display.sh
cd build
ctest --output-on-failure --timeout 600 -j2 "$@"
