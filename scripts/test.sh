#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test: unit and widget tests in the normal and in the
# address/undefined-behaviour sanitizer build, the end-to-end tests against a private
# X server and a private sound server, which the tests start themselves, and each fuzz
# target for 30 seconds. Says how long each stage and the whole run took.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
stage_started=$SECONDS
stages=()
stage() {
  stages+=("$1: $(((SECONDS - stage_started) / 60)) min $(((SECONDS - stage_started) % 60)) s")
  stage_started=$SECONDS
}
report() {
  local status=$?
  ((${#stages[@]})) && printf '  %s\n' "${stages[@]}"
  echo "The test run took $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s" \
    "(exit $status)."
}
trap report EXIT

scripts/setup.sh --tests
stage "set-up"

cmake --preset dev >/dev/null
cmake --build --preset dev
stage "build"
ctest --preset dev
stage "tests"

scripts/fuzz.sh 30
stage "fuzzing"

cmake --preset asan >/dev/null
cmake --build --preset asan
stage "sanitizer build"
ASAN_OPTIONS=detect_leaks=0 ctest --preset asan
stage "sanitizer tests"
