#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program alone (no tests) with Debian's own build flags, hardening included
# (fortify, stack protector, relro, bind-now), and its Debian package into build/package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dpkg-dev file # dpkg-shlibdeps and file compute the package's Depends
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cmake --preset deb -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build --preset deb
cpack --preset package
