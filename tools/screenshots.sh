#!/usr/bin/env bash
# Takes screenshots of the show at chosen moments, the way a viewer would see them:
# each moment is its own run in a scratch folder with a copied settings file whose
# timeOffset starts the show just there.
#
#   tools/screenshots.sh [--show SHOW] [out-folder] [seconds...]
#
# Defaults: ./assets/ as the show, ./screenshots and 5 30 60 124 143 200 235. Needs a built
# ./build/quillmoor. Ctrl+C, SIGTERM or SIGHUP end the run being taken and remove its scratch
# folder; the screenshots taken stay.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
show=""
if [ "${1:-}" = --show ]; then
  [ $# -ge 2 ] || { echo "tools/screenshots.sh: --show needs a folder" >&2; exit 2; }
  show=$2
  [[ $show == /* ]] || show="$here/$show"
  shift 2
fi
out=${1:-screenshots}
shift || true
moments=("$@")
[ ${#moments[@]} -gt 0 ] || moments=(5 30 60 124 143 200 235)
binary="$root/build/quillmoor"
[ -x "$binary" ] || { echo "Build first: bash tools/build.sh" >&2; exit 1; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
pid=""
scratch=""
taken=0
end_run() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
  fi
  if [ -n "$scratch" ]; then
    rm -rf "$scratch"
    scratch=""
  fi
}
stop() {
  end_run
  echo "Screenshots stopped by SIG$1: $taken taken, in $out; the run being taken was ended and its scratch folder removed."
  exit $((128 + $(kill -l "$1")))
}
trap 'stop INT' INT
trap 'stop TERM' TERM
trap 'stop HUP' HUP

source tools/display.sh
trap 'end_run; quillmoor_stop_xvfb' EXIT

# Seconds of the show's clock the program runs before the picture is taken: the software
# renderer is slow, so the clock has to be read from the program rather than guessed.
settle=${QUILLMOOR_SETTLE:-2}

for moment in "${moments[@]}"; do
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-shot.XXXXXX")
  # The show's own files, but for the settings: this run's starts at the moment.
  shown="$scratch/assets"
  mkdir "$shown"
  for name in objects textures shader music animation.json; do
    ln -s "${show:-$root/assets}/$name" "$shown/$name"
  done
  printf '[WindowParams]\nwidth = 1280\nheight = 720\n\n[Animation]\ntimeOffset = %s\n' "$moment" \
    > "$shown/settings.ini"
  given=()
  [ -z "$show" ] || given=("$shown")

  # A program started in the background would otherwise ignore Ctrl+C.
  (cd "$scratch" && exec env --default-signal=INT "$binary" "${given[@]}" </dev/null >"$scratch/output.txt" 2>&1) &
  pid=$!
  window=""
  for _ in $(seq 1 300); do
    window=$(xdotool search --pid "$pid" --name "Quillmoor" 2>/dev/null | tail -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  if [ -z "$window" ]; then
    echo "$moment s: no window appeared"; cat "$scratch/output.txt"
    end_run
    continue
  fi
  # Ask for the time with T until the clock has run `settle` seconds past the moment.
  for _ in $(seq 1 600); do
    xdotool windowfocus --sync "$window" key t 2>/dev/null || true
    sleep 0.3
    now=$(grep -o 'Time: [0-9.e+-]*' "$scratch/output.txt" | tail -n 1 | cut -d' ' -f2 || true)
    if [ -n "$now" ] && awk -v n="$now" -v m="$moment" -v s="$settle" 'BEGIN { exit !(n >= m + s) }'; then
      break
    fi
  done
  import -window "$window" "$out/show-$moment.png"
  taken=$((taken + 1))
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  errors=$(grep -Ev '^Time: ' "$scratch/output.txt" || true)
  echo "$moment s: $out/show-$moment.png (clock at ${now:-?} s)${errors:+; the program said: $errors}"
  end_run
done
