#!/usr/bin/env bash
# One part of a shared capture, as tools/sharedcapture.py has GNU parallel run it, on this
# machine or on another with the project at the same path:
#   bash tools/capturepart.sh SHOW_FOLDER PROGRAM FILE [quillmoor --capture options]
# renders into FILE below the folder it was started in, from the show whose assets/ lie in
# SHOW_FOLDER. Without a display it draws under an Xvfb of its own.
set -euo pipefail
show=$1
program=$2
out="$(pwd)/$3"
shift 3
tools=$(cd "$(dirname "$0")" && pwd)
cd "$show"
source "$tools/display.sh" >/dev/null
"$program" --capture "$out" "$@"
