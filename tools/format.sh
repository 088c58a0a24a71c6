#!/usr/bin/env bash
# Formats the C++ sources with clang-format and the repository's .clang-format.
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

mapfile -d '' files < <(find app engine scene sound tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
clang-format "${mode[@]}" "${files[@]}"
