#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into ./build-fuzz and runs each one on a copy of its
# seed corpus (fuzz/corpus/<target>/ and our own assets) for a while: 45 seconds per target,
# or the number given as the first argument. Non-zero when a target crashes, leaks, hangs or
# hits undefined behaviour; the input that did it is kept in build-fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/setup.sh
seconds=${1:-45}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQUILLMOOR_FUZZ=ON -DQUILLMOOR_TESTS=OFF
cmake --build build-fuzz --target animationscript_fuzz settings_fuzz

work=$(mktemp -d /tmp/quillmoor-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The show's script runs to tens of kilobytes; its first keyframes of every member make a
# seed of a size the fuzzer can work on.
python3 - assets/animation.json "$work/animation-head.json" <<'PY'
import json, sys
try:
    with open(sys.argv[1]) as f:
        script = json.load(f)
    head = {name: {field: entries[:4] for field, entries in member.items()} for name, member in script.items()}
except (OSError, ValueError, AttributeError, TypeError):
    sys.exit(0)
with open(sys.argv[2], "w") as f:
    json.dump(head, f)
PY

# run <target> <extra seed>...: fuzzes fuzz/<target>_fuzz in the background.
run() {
  local target=$1
  shift
  local dir=$work/$target
  mkdir -p "$dir/corpus" "$dir/tmp" "$root/build-fuzz/artifacts/$target"
  cp "fuzz/corpus/$target"/* "$dir/corpus/"
  for seed in "$@"; do
    [ -f "$seed" ] && cp "$seed" "$dir/corpus/"
  done
  TMPDIR=$dir/tmp "$root/build-fuzz/fuzz/${target}_fuzz" "$dir/corpus" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -dict="fuzz/$target.dict" \
    -artifact_prefix="$root/build-fuzz/artifacts/$target/" >"$dir/log" 2>&1 &
}

run animationscript "$work/animation-head.json"
animationscript=$!
run settings assets/settings.ini
settings=$!

failed=0
for target in animationscript settings; do
  if wait "${!target}"; then
    echo "fuzz: $target: $(grep -E '^Done [0-9]+ runs' "$work/$target/log")"
  else
    echo "fuzz: $target FAILED; the last lines of its log:" >&2
    tail -n 60 "$work/$target/log" >&2
    echo "fuzz: the failing input is in build-fuzz/artifacts/$target/" >&2
    failed=1
  fi
done
exit $failed
