#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Crashes and restarts the sound server under the real program, TRIALS times on each
# server (50 by default): PulseAudio, then PipeWire (pipewire-pulse alone and the whole
# of PipeWire in turn, WirePlumber coming up to a second late), half the trials during a
# playback and half during keying. Prints a line per trial and the totals: whether the
# sound came back, the window's longest wait, descriptors and memory.
#   bench/server_restarts.sh [BUILD_DIR] [TRIALS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/dev}
trials=${2:-50}
for servers in "" --pipewire; do
  echo "=== ${servers:---pulseaudio}"
  "$here/scripts/with-private-servers.sh" --a11y $servers /usr/bin/python3 -u \
    "$here/tests/e2e/sound_server_restarts.py" "$build/app/quivel" "$trials" 2>&1 |
    grep -E "^(trial|sound back|ok|FAIL|\(pipewire)" || true
done
