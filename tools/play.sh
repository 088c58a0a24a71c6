#!/usr/bin/env bash
# Sets up the machine, builds Quillmoor and plays the show.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh
source tools/display.sh
exec_dir=$(pwd)
cd "$exec_dir" && ./build/quillmoor
