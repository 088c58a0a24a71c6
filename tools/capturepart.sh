#!/usr/bin/env bash
# One part of a shared capture, as tools/sharedcapture.py has GNU parallel run it, on this
# machine or on another with the project at the same path:
#   bash tools/capturepart.sh HERE ROOT PROGRAM FILE SHOW [quillmoor --capture options]
# renders into FILE below its work folder, running PROGRAM in ROOT (the folder whose assets/
# is the show by default) on the show folder SHOW, taken from the work folder, or on the
# default one when SHOW is empty. The work folder is HERE on this machine (parallel's --workdir
# starts even a part of this machine in a folder of its own, which --return does not bring
# back), and the folder it was started in on another. Without a display it draws under an
# Xvfb of its own, which an interruption ends only after the program.
set -euo pipefail
if [ "${PARALLEL_SSHLOGIN:-:}" = : ]; then
  cd "$1"
fi
shift
root=$1
program=$2
out="$(pwd)/$3"
show=()
if [ -n "$4" ]; then
  case $4 in
    /*) show=("$4") ;;
    *) show=("$(pwd)/$4") ;;
  esac
fi
shift 4
tools=$(cd "$(dirname "$0")" && pwd)
cd "$root"
source "$tools/interrupt.sh"
source "$tools/display.sh" >/dev/null
status=0
run_child "$program" --capture "$out" "$@" "${show[@]}" || status=$?
exit_if_interrupted
exit "$status"
