#!/usr/bin/env bash
# Takes screenshots of the show at chosen moments, the way a viewer would see them:
# each moment is its own run in a scratch folder with a copied settings file whose
# timeOffset starts the show just there.
#
#   tools/screenshots.sh [out-folder] [seconds...]
#
# Defaults: ./screenshots and 5 30 60 124 143 200 235. Needs a built ./build/quillmoor.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-screenshots}
shift || true
moments=("$@")
[ ${#moments[@]} -gt 0 ] || moments=(5 30 60 124 143 200 235)
binary="$root/build/quillmoor"
[ -x "$binary" ] || { echo "Build first: bash tools/build.sh" >&2; exit 1; }

source tools/display.sh
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Seconds of the show's clock the program runs before the picture is taken: the software
# renderer is slow, so the clock has to be read from the program rather than guessed.
settle=${QUILLMOOR_SETTLE:-2}

for moment in "${moments[@]}"; do
  scratch=$(mktemp -d /tmp/quillmoor-shot.XXXXXX)
  mkdir "$scratch/assets"
  for name in objects textures shader music animation.json; do
    ln -s "$root/assets/$name" "$scratch/assets/$name"
  done
  printf '[WindowParams]\nwidth = 1280\nheight = 720\n\n[Animation]\ntimeOffset = %s\n' "$moment" \
    > "$scratch/assets/settings.ini"

  (cd "$scratch" && exec "$binary" </dev/null >"$scratch/output.txt" 2>&1) &
  pid=$!
  window=""
  for _ in $(seq 1 300); do
    window=$(xdotool search --pid "$pid" --name "Quillmoor" 2>/dev/null | tail -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  if [ -z "$window" ]; then
    echo "$moment s: no window appeared"; cat "$scratch/output.txt"; kill "$pid" 2>/dev/null || true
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
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  errors=$(grep -Ev '^Time: ' "$scratch/output.txt" || true)
  echo "$moment s: $out/show-$moment.png (clock at ${now:-?} s)${errors:+; the program said: $errors}"
  rm -rf "$scratch"
done
