#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# QUIVEL and QUIVEL Curso started together on a busy machine, run 1 to 1.5 s and ended
# together in random order by random signals (SIGKILL included), without XDG_RUNTIME_DIR
# and with an empty volume record waiting: TRIALS trials on each server (50 by default).
# Prints each trial (the signals, the exit codes, what each program said of the server: S
# silent, B back) and how many of the user's volumes were lost (want 0).
#   bench/volume_both_programs.sh [BUILD_DIR] [TRIALS]
# QUIVEL_TEST_BUSY sets the number of busy processes (4 by default).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/dev}
trials=${2:-50}
for servers in --pipewire ""; do
  echo "=== ${servers:---pulseaudio}"
  "$here/scripts/with-private-servers.sh" $servers python3 -u \
    "$here/tests/e2e/sound_volume_both_programs.py" "$build/app/quivel" \
    "$build/curso/quivel-curso" "$trials" 2>&1 |
    grep -E "^(trial|FAIL)|back for both" || true
done
