#!/usr/bin/env bash
# Configures and builds Quillmoor into ./build (extra arguments go to CMake). With CI set,
# a warning in our own code fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
if [ -n "${CI:-}" ]; then
  werror=ON
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_WERROR=$werror "$@"
cmake --build build
