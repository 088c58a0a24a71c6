#!/usr/bin/env bash
# Formats every C++ source of the repository with clang-format and its .clang-format: the
# files git knows (or, outside a git checkout, every .cpp and .h but the build's).
# With --check, changes nothing and fails (listing the differences) if any file is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=(-i)
if [ "${1:-}" = "--check" ]; then
  mode=(--dry-run --Werror)
elif [ $# -gt 0 ]; then
  echo "usage: tools/format.sh [--check]" >&2
  exit 2
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp')
else
  mapfile -d '' files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print0 | sort -z)
fi
clang-format "${mode[@]}" "${files[@]}"
