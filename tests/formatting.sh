#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every C++ file is laid out as the repository's .clang-format says, so that a change shows
# only what it changes. To fix: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing: scripts/setup.sh --tests"; exit 1; }
git ls-files -co --exclude-standard -- '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
echo "every C++ file is formatted"
