#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A long session of playbacks 5 s apart (MINUTES, 10 by default) on PulseAudio and on
# PipeWire: the rhythm and a key's latency at the end as at the start.
#   bench/long_session.sh [BUILD_DIR] [MINUTES]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/dev}
minutes=${2:-10}
for servers in "" --pipewire; do
  echo "=== ${servers:---pulseaudio}"
  QUIVEL_TEST_LOCALE=pt_BR.UTF-8 "$here/scripts/with-private-servers.sh" --a11y $servers \
    /usr/bin/python3 "$here/tests/e2e/program_long_session.py" "$build/app/quivel" "$minutes" \
    2>&1 | grep -vE "^ok " || true
done
