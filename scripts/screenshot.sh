#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes docs/main-window.png: the main window under a private Xvfb, with some text typed;
# and docs/training-dark.png: the training window on a dark desktop theme (GTK's
# Adwaita:dark through Qt's GTK platform theme) after a wrong answer, its focus on "Não sei".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests imagemagick qt6-gtk-platformtheme
binary=${1:-build/dev/app/quivel}
[[ $# -gt 0 ]] || { cmake --preset dev >/dev/null && cmake --build --preset dev --target quivel quivel-curso; }
mkdir -p docs
scripts/with-private-servers.sh --no-sound bash -c '
  "$0" 2>/dev/null & pid=$!
  window=$(xdotool search --sync --onlyvisible --name "^QUIVEL" | head -1)
  xdotool windowfocus --sync "$window"; sleep 0.3
  xdotool type --delay 30 "Ola, mundo 73"; sleep 0.3
  import -window "$window" docs/main-window.png
  kill $pid' "$binary"
echo "docs/main-window.png written"
scripts/with-private-servers.sh --no-sound bash -c '
  QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark "$0" 2>/dev/null & pid=$!
  window=$(xdotool search --sync --onlyvisible --name "^QUIVEL" | head -1)
  xdotool windowfocus --sync "$window"; sleep 0.3
  xdotool key alt+t; sleep 1.5
  dialog=$(xdotool search --sync --onlyvisible --name "^Treinar$" | head -1)
  xdotool windowfocus --sync "$dialog"; sleep 0.2
  xdotool type "#"; sleep 0.3
  import -window "$dialog" docs/training-dark.png
  kill $pid' "$binary"
echo "docs/training-dark.png written"
# QUIVEL Curso: the copying tab after a round was corrected, then during a pile-up with a
# call half typed, and the sending tab after a group was keyed and evaluated.
# The learner of bench/LearnerWeek.cpp after a week: the Progresso tab shows that history.
cmake --build --preset dev --target learner_week >/dev/null
scripts/with-private-servers.sh --no-sound bash -c '
  export XDG_DATA_HOME=$(mktemp -d)
  "$1" "$XDG_DATA_HOME/quivel/curso.txt" >/dev/null
  "$0" 2>/dev/null & pid=$!
  window=$(xdotool search --sync --onlyvisible --name "^QUIVEL Curso$" | head -1)
  xdotool windowfocus --sync "$window"; sleep 0.3
  xdotool key alt+c; sleep 9; xdotool key alt+p; sleep 0.3
  xdotool key alt+s; xdotool type --delay 40 "kmurk esnmk ursek"; xdotool key alt+o; sleep 0.5
  import -window "$window" docs/curso-receber.png
  xdotool key alt+u; sleep 3; xdotool type --delay 60 "PY2"; sleep 0.3
  import -window "$window" docs/curso-pileup.png
  xdotool key alt+u; sleep 0.3
  xdotool key alt+t; sleep 0.3; xdotool key alt+m; sleep 0.2
  for code in _._ __ _._ __ __; do
    for ((i = 0; i < ${#code}; i++)); do
      [[ ${code:i:1} == . ]] && hold=0.08 || hold=0.24
      xdotool keydown space; sleep $hold; xdotool keyup space; sleep 0.08
    done
    sleep 0.16
  done
  xdotool key alt+a; sleep 0.5
  import -window "$window" docs/curso-transmitir.png
  xdotool key alt+g; sleep 0.5
  import -window "$window" docs/curso-progresso.png
  kill $pid' "${2:-build/dev/curso/quivel-curso}" build/dev/bench/learner_week
echo "docs/curso-receber.png, docs/curso-pileup.png, docs/curso-transmitir.png and" \
  "docs/curso-progresso.png written"
