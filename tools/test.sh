#!/usr/bin/env bash
# Sets up the machine, checks the formatting, builds Quillmoor and runs every test (extra
# arguments go to the first ctest run), then the unit, GL and sound tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short run of each fuzz target. Non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/format.sh --check
bash tools/build.sh
source tools/display.sh
(cd build && ctest --output-on-failure --timeout 600 -j2 "$@")
bash tools/sanitize.sh
bash tools/fuzz.sh
