#!/usr/bin/env bash
# Builds Quillmoor and renders the show into a video file: bash tools/capture.sh show.mp4
# [--fps N] [--size WxH] [--from SECONDS] [--to SECONDS]. A relative file name is taken
# from the folder this was started in. Without a display it draws under Xvfb.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
if [ $# -ge 1 ] && [[ "$1" != -* ]] && [[ "$1" != /* ]]; then
  set -- "$here/$1" "${@:2}"
fi
bash tools/setup.sh >/dev/null
bash tools/build.sh >/dev/null
source tools/display.sh >/dev/null
exec ./build/quillmoor --capture "$@"
