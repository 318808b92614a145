#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program alone (release, no tests) and its Debian package into build/package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dpkg-dev file # dpkg-shlibdeps and file compute the package's Depends
cmake --preset app >/dev/null
cmake --build --preset app
cpack --preset package
