#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Key -> tone latency of the real program, on a private PulseAudio and a private PipeWire
# server in turn: 30 presses each, timed from the key event reaching the X server to half
# amplitude at the sink's monitor; prints min / median / max and the series in order (a
# step-up shows there). Also the same with 8 busy processes, with the tone length against
# the hold; the time from a click on Som, Alt+S or Enter to the sound, and the training window's
# character after its wait (tests/e2e/program_som_latency.py);
# and, in the same run so that the ratio holds on a noisy machine, peers: xcwcp's straight
# key, idle and with 8 busy processes (bench/peer_key_latency.py; apt-get install xcwcp), and
# beside Som, cw sending a line as soon as it reads it (bench/peer_cw_latency.py; apt-get
# install cw).
# PipeWire runs its graph at the shortest cycle any client asks for. The recorder asks for a
# short one, so a third series records with a long one (QUIVEL_TEST_MONITOR_MSEC=100): the
# graph then runs at the cycle the program alone asks for, as on a desktop with no other
# low-latency client.
# Run after scripts/test.sh (it uses build/dev): bench/key_latency.sh
set -euo pipefail
cd "$(dirname "$0")/.."
quivel=build/dev/app/quivel
for server in pulseaudio pipewire; do
  option=()
  [[ $server == pipewire ]] && option=(--pipewire)
  echo "== $server"
  QUIVEL_TEST_LOCALE=C scripts/with-private-servers.sh --a11y "${option[@]}" \
    /usr/bin/python3 tests/e2e/program_key.py "$quivel" --report 2>&1 |
    grep -E "^(key press|key release|press to start|8 busy)" || true
  QUIVEL_TEST_LOCALE=C scripts/with-private-servers.sh --a11y "${option[@]}" \
    /usr/bin/python3 tests/e2e/program_som_latency.py "$quivel" --report 2>&1 |
    grep -E "to sound" || true
  scripts/with-private-servers.sh --a11y "${option[@]}" /usr/bin/python3 bench/peer_key_latency.py
  scripts/with-private-servers.sh "${option[@]}" /usr/bin/python3 bench/peer_cw_latency.py
done
echo "== pipewire, no other low-latency client"
QUIVEL_TEST_MONITOR_MSEC=100 QUIVEL_TEST_LOCALE=C scripts/with-private-servers.sh --a11y \
  --pipewire /usr/bin/python3 tests/e2e/program_key.py "$quivel" --report 2>&1 |
  grep -E "^(key press|key release|press to start|8 busy)" || true
