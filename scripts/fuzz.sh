#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets (every library instrumented) and runs each from its seed
# corpus in fuzz/corpus for SECONDS (default 30), on a copy of the corpus so that the tree
# stays as it is. Fails on any crash, and when a target's coverage stays at what its
# harness alone would give: then the libraries under test were not instrumented.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
scripts/setup.sh clang
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
work=$(mktemp -d /tmp/quivel-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Coverage a harness reaches without the code it calls being instrumented stays in the tens;
# the libraries bring it to the hundreds.
min_coverage=60
for dir in fuzz/corpus/*/; do
  name=$(basename "$dir")
  cp -r "$dir" "$work/$name"
  log="$work/$name.log"
  if ! "build/fuzz/fuzz/fuzz_$name" "$work/$name" -max_total_time="$seconds" \
      -print_final_stats=1 -artifact_prefix="$work/$name-" >"$log" 2>&1; then
    cat "$log"
    echo "fuzz_$name: failed (see above)"
    exit 1
  fi
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  echo "fuzz_$name: ${seconds} s, $runs runs, coverage $cov"
  if ((cov < min_coverage)); then
    echo "fuzz_$name: coverage $cov below $min_coverage: are the libraries instrumented?"
    exit 1
  fi
done
