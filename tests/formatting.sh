#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every C++ file is laid out as the repository's .clang-format says, so that a change shows
# only what it changes. To fix: git ls-files '*.cpp' '*.h' | xargs clang-format -i
# Runs in a git checkout and in an unpacked source tarball alike.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing: scripts/setup.sh --tests"; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -co --exclude-standard -- '*.cpp' '*.h'
else
  find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print
fi | xargs clang-format --dry-run --Werror
echo "every C++ file is formatted"
