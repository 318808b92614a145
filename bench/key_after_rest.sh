#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Key to tone on an awake stream and for the first key after rests of 31 s, 2 min and
# 10 min (or the RESTS given, in seconds), on PulseAudio and on PipeWire, with the CPU the
# program costs at rest.
#   bench/key_after_rest.sh [BUILD_DIR] [REST...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/dev}
shift || true
rests=("${@:-31 120 600}")
for servers in "" --pipewire; do
  echo "=== ${servers:---pulseaudio}"
  "$here/scripts/with-private-servers.sh" --a11y $servers /usr/bin/python3 \
    "$here/tests/e2e/program_key_after_rest.py" "$build/app/quivel" ${rests[@]} --report 2>&1 |
    grep -E "^(awake|after|first key|FAIL)" || true
done
