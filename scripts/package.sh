#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program alone (release, no tests) and its Debian package into build/package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for tool in dpkg-shlibdeps:dpkg-dev file:file; do
  command -v "${tool%%:*}" >/dev/null || {
    sudo=""; [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${tool#*:}"
  }
done
cmake --preset app >/dev/null
cmake --build --preset app
cpack --preset package
