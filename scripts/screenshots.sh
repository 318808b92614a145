#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes docs/screenshots/: both programs (the main window, the training window, the
# course window) under three Qt styles at 1x: Fusion, Adwaita and Adwaita-Dark, each under
# a private Xvfb. The pictures are quantised and compressed to stay small.
#   scripts/screenshots.sh [quivel binary] [quivel-curso binary]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests imagemagick adwaita-qt6 pngquant optipng
app=${1:-build/dev/app/quivel}
curso=${2:-build/dev/curso/quivel-curso}
[[ $# -gt 0 ]] || { cmake --preset dev >/dev/null && cmake --build --preset dev -j2 --target quivel quivel-curso; }
out=docs/screenshots
export XVFB_SCREEN=1280x1024x24 # room for the course window under every style
mkdir -p "$out"
for style in Fusion Adwaita Adwaita-Dark; do
  name=$(tr '[:upper:]' '[:lower:]' <<<"$style")
  scripts/with-private-servers.sh --no-sound bash -c '
    set -e
    export QT_STYLE_OVERRIDE=$2
    "$0" 2>/dev/null & pid=$!
    window=$(xdotool search --sync --onlyvisible --name "^QUIVEL" | head -1)
    xdotool windowfocus --sync "$window"; sleep 0.3
    xdotool type --delay 30 "Ola, mundo 73"; sleep 0.3
    import -window "$window" "$3/$4-main.png"
    xdotool key alt+t; sleep 1
    dialog=$(xdotool search --sync --onlyvisible --name "^Treinar$" | head -1)
    import -window "$dialog" "$3/$4-treinar.png"
    kill $pid; wait $pid 2>/dev/null || true
    XDG_DATA_HOME=$(mktemp -d) "$1" 2>/dev/null & pid=$!
    window=$(xdotool search --sync --onlyvisible --name "^QUIVEL Curso$" | head -1)
    sleep 0.6
    import -window "$window" "$3/$4-curso.png"
    kill $pid; wait $pid 2>/dev/null || true' "$app" "$curso" "$style" "$out" "$name"
done
for png in "$out"/*.png; do
  pngquant --force --skip-if-larger --output "$png" 64 "$png" || true
  optipng -quiet -o5 "$png"
done
du -ch "$out"/*.png | tail -1
