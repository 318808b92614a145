#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs, with apt-get on Debian 12 or Ubuntu, only what is missing of:
#   (no option)  what building and running QUIVEL needs;
#   --tests      that, and what the tests add: test libraries, the private X and sound
#                servers, the accessibility bus, fuzzing and packaging tools, validators;
#   PACKAGE...   that, and these packages (what one script alone needs).
# The first list installs no sound server: a desktop has one already, and a second one
# would compete with it at the next login.
set -euo pipefail

program=(
  build-essential cmake pkg-config qt6-base-dev libpulse-dev libxcb1-dev libxcb-xkb-dev
  libsndfile1-dev libmp3lame-dev
  fonts-liberation2 qt6-translations-l10n qt6-wayland
)
tests=(
  libgtest-dev libgmock-dev libbenchmark-dev clang clang-format
  libcw-dev
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus
  xvfb xauth xdotool x11-utils python3 python3-soundfile python3-numpy
  at-spi2-core python3-gi gir1.2-atspi-2.0
  orca openbox  # the screen reader itself, under a window manager that makes windows active
  adwaita-qt6  # a desktop style besides Qt's own, light and dark, for the styles test
  dpkg-dev file man-db desktop-file-utils appstream lintian locales
)
wanted=("${program[@]}")
tests_wanted=0
if [[ ${1:-} == --tests ]]; then
  wanted+=("${tests[@]}")
  tests_wanted=1
  shift
fi
wanted+=("$@")

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests run the windows and the program in Portuguese too, as its users do.
if [[ $tests_wanted == 1 ]] && ! locale -a 2>/dev/null | grep -qix 'pt_BR.utf8'; then
  $sudo localedef -i pt_BR -f UTF-8 pt_BR.UTF-8
fi
