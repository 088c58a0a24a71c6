#!/usr/bin/env bash
# Draws the show's reference pictures again (tests/data/references/show-<seconds>.png): the
# frames the film has at a few moments, at 64x36, which the e2e test test_references
# compares every run with. Run it on purpose, after a change meant to change the picture, and
# look at the new pictures before committing them (the file tool, or `display`).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
[ -d build ] || bash tools/build.sh
cmake --build build --target quillmoor
source tools/display.sh
cd tests/e2e
QUILLMOOR_WRITE_REFERENCES=1 QUILLMOOR_BINARY="$root/build/quillmoor" QUILLMOOR_SOURCE="$root" \
  python3 -m unittest test_references.References
git -C "$root" status --short tests/data/references
echo "References written to $root/tests/data/references."
