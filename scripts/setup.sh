#!/usr/bin/env bash
# Installs what building, running and testing QUIVEL needs on Debian 12 or Ubuntu, only
# what is missing. Run as root or with sudo available.
set -euo pipefail

packages=(
  build-essential cmake pkg-config qt6-base-dev libpulse-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang
  fonts-liberation2 fonts-dejavu-core
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus
  xvfb xauth xdotool xclip x11-utils python3
  dbus at-spi2-core python3-gi gir1.2-atspi-2.0 qt6-translations-l10n
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
