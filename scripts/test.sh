#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test: unit and widget tests in the normal and in the
# address/undefined-behaviour sanitizer build, the end-to-end tests against a private
# X server and a private sound server, which the tests start themselves, and each fuzz
# target for 30 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests

cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev

scripts/fuzz.sh 30

cmake --preset asan >/dev/null
cmake --build --preset asan
ASAN_OPTIONS=detect_leaks=0 ctest --preset asan
