#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The formatting check works on a source tarball too, where there is no git to list the
# files: the tree's files are unpacked into a folder of their own and checked there. One
# file laid out badly must fail it.
set -euo pipefail
cd "$(dirname "$0")/.."
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "not a git checkout"; exit 77; }
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
git ls-files -co --exclude-standard -z | tar --null -T - -cf - | tar -xf - -C "$tree"
"$tree/tests/formatting.sh"
printf 'int  badly ;\n' >"$tree/platform/Badly.h"
if "$tree/tests/formatting.sh" >/dev/null 2>&1; then
  echo "a badly laid out file passed in the tarball"
  exit 1
fi
echo "the formatting check works in a tarball"
