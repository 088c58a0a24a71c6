#!/usr/bin/env bash
# Builds Quillmoor and renders the show into a video file: bash tools/capture.sh show.mp4
# [--fps N] [--size WxH] [--from SECONDS] [--to SECONDS] [--overlay] [SHOW], where SHOW is the
# show's folder (the program's own default when not given). Relative names are taken from
# the folder this was started in. Without a display it draws under Xvfb. With --jobs N
# [--hosts FILE] the work is shared out by GNU parallel (tools/sharedcapture.py).
set -euo pipefail
here=$(pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
source tools/interrupt.sh
run_child bash tools/setup.sh >/dev/null
run_child bash tools/build.sh >/dev/null
for argument in "$@"; do
  if [ "$argument" = --jobs ] || [ "$argument" = --hosts ]; then
    cd "$here"
    exec python3 "$repo/tools/sharedcapture.py" --root "$repo" --program "$repo/build/quillmoor" "$@"
  fi
done

# The program runs in the repository: the files and the show folder named (the words that
# are not options, and --progress's file) are made absolute first.
arguments=()
option=""
for argument in "$@"; do
  case $option in
    --progress) [[ $argument == - || $argument == /* ]] || argument="$here/$argument" ;;
    --fps | --size | --from | --to | --progress-every) ;;
    *)
      case $argument in
        -* | /*) ;;
        *) argument="$here/$argument" ;;
      esac
      ;;
  esac
  case $option in
    --fps | --size | --from | --to | --progress-every | --progress) option="" ;;
    *) option=$argument ;;
  esac
  arguments+=("$argument")
done
source tools/display.sh >/dev/null
status=0
run_child ./build/quillmoor --capture "${arguments[@]}" || status=$?
exit_if_interrupted
exit "$status"
