#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up what building and running QUIVEL needs, builds the program alone and starts it.
# Installs no sound server and no test tool: the desktop's own sound server plays it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset app >/dev/null
cmake --build --preset app --target quivel
exec build/app/app/quivel "$@"
