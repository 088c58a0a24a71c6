#!/usr/bin/env bash
# Sets up the machine, builds Quillmoor and plays the show: bash tools/play.sh [SHOW], where
# SHOW is the show's folder (the program's own default, ./assets/, when not given). Without a
# display there is nothing to watch: the show is rendered into quillmoor-show.mp4 in the
# folder this was started from instead, through a file beside it that replaces it only once
# complete, so an interrupted render keeps the last whole one.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
source tools/interrupt.sh
show=()
if [ $# -ge 1 ]; then
  case $1 in
    /*) show=("$1") ;;
    *) show=("$here/$1") ;;
  esac
fi
run_child bash tools/setup.sh
run_child bash tools/build.sh
if [ -n "${DISPLAY:-}" ]; then
  source tools/display.sh
  status=0
  run_child ./build/quillmoor "${show[@]}" || status=$?
  exit_if_interrupted
  exit "$status"
fi

out="$here/quillmoor-show.mp4"
partial=""
finish() {
  if [ -n "$partial" ]; then
    # With the file the program writes beside it, should it have been killed.
    rm -f "$partial" "$partial.capturing"
  fi
  quillmoor_stop_xvfb
}
echo "No display: rendering the show into $out at 960x540 with the settings' samples instead (the full size: bash tools/capture.sh show.mp4; shared out: add --jobs N or --hosts FILE)."
source tools/display.sh >/dev/null
trap finish EXIT
partial=$(mktemp --suffix=.mp4 "$here/.quillmoor-show-XXXXXX")
status=0
run_child ./build/quillmoor --capture "$partial" --size 960x540 "${show[@]}" || status=$?
if [ -n "$quillmoor_stopped" ] || [ "$status" -ne 0 ]; then
  if [ -f "$out" ]; then
    echo "Render stopped: $out is the earlier render, left as it was; the part rendered was removed."
  else
    echo "Render stopped: no file was written; the part rendered was removed."
  fi
  exit_if_interrupted
  exit "$status"
fi
mv -f "$partial" "$out"
partial=""
echo "$out"
