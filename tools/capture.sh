#!/usr/bin/env bash
# Builds Quillmoor and renders the show into a video file: bash tools/capture.sh show.mp4
# [--fps N] [--size WxH] [--from SECONDS] [--to SECONDS] [--overlay]. A relative file name
# is taken from the folder this was started in. Without a display it draws under Xvfb.
# With --jobs N [--hosts FILE] the work is shared out by GNU parallel (tools/sharedcapture.py).
set -euo pipefail
here=$(pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
bash tools/setup.sh >/dev/null
bash tools/build.sh >/dev/null
for argument in "$@"; do
  if [ "$argument" = --jobs ] || [ "$argument" = --hosts ]; then
    cd "$here"
    exec python3 "$repo/tools/sharedcapture.py" --show "$repo" --program "$repo/build/quillmoor" "$@"
  fi
done
if [ $# -ge 1 ] && [[ "$1" != -* ]] && [[ "$1" != /* ]]; then
  set -- "$here/$1" "${@:2}"
fi
source tools/display.sh >/dev/null
./build/quillmoor --capture "$@"
