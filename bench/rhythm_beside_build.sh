#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The main program's rhythm, every tone and gap at the sink, with busy processes and a
# parallel build of the project beside it, RUNS times (3 by default) on PulseAudio and on
# PipeWire. Prints each run's result and the tones and gaps off.
#   bench/rhythm_beside_build.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/dev}
runs=${2:-3}
for servers in "" --pipewire; do
  echo "=== ${servers:---pulseaudio}"
  for ((run = 1; run <= runs; run++)); do
    if QUIVEL_TEST_LOCALE=pt_BR.UTF-8 "$here/scripts/with-private-servers.sh" --a11y $servers \
        /usr/bin/python3 "$here/tests/e2e/program_rhythm.py" "$build/app/quivel" \
        --build-beside >"/tmp/rhythm-beside-build.$$.log" 2>&1; then
      echo "run $run: exact"
    else
      echo "run $run: FAILED"
      grep -E "FAIL|errors|parallel build" "/tmp/rhythm-beside-build.$$.log" | head -20
    fi
  done
done
rm -f "/tmp/rhythm-beside-build.$$.log"
