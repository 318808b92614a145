#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two or three instances of the program, started and ended in random order by random
# signals (SIGKILL included), TRIALS times on each server (50 by default): prints what the
# mixer remembers for the program after each trial, and how often the user's volume was
# lost.
#   bench/volume_instances.sh [BUILD_DIR] [TRIALS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/dev}
trials=${2:-50}
for servers in "" --pipewire; do
  echo "=== ${servers:---pulseaudio}"
  "$here/scripts/with-private-servers.sh" $servers python3 -u \
    "$here/tests/e2e/sound_volume_instances.py" "$build/app/quivel" "$trials" 2>&1 |
    grep -E "^(trial|FAIL)|back after every" || true
done
