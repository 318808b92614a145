#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes docs/main-window.png: the main window under a private Xvfb, with some text typed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests imagemagick
binary=${1:-build/dev/app/quivel}
[[ $# -gt 0 ]] || { cmake --preset dev >/dev/null && cmake --build --preset dev --target quivel; }
mkdir -p docs
scripts/with-private-servers.sh --no-sound bash -c '
  "$0" 2>/dev/null & pid=$!
  window=$(xdotool search --sync --onlyvisible --name "^QUIVEL" | head -1)
  xdotool windowfocus --sync "$window"; sleep 0.3
  xdotool type --delay 30 "Ola, mundo 73"; sleep 0.3
  import -window "$window" docs/main-window.png
  kill $pid' "$binary"
echo "docs/main-window.png written"
