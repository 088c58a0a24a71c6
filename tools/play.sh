#!/usr/bin/env bash
# Sets up the machine, builds Quillmoor and plays the show. Without a display there is
# nothing to watch: the show is rendered into quillmoor-show.mp4 in the folder this was
# started from instead.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh
if [ -z "${DISPLAY:-}" ]; then
  out="$here/quillmoor-show.mp4"
  echo "No display: rendering the show into $out at 960x540 with the settings' samples instead (the full size: bash tools/capture.sh show.mp4; shared out: add --jobs N or --hosts FILE)."
  source tools/display.sh >/dev/null
  ./build/quillmoor --capture "$out" --size 960x540
  echo "$out"
  exit 0
fi
source tools/display.sh
./build/quillmoor
