#!/usr/bin/env bash
# Sets up, builds and starts QUIVEL.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quivel
exec build/release/app/quivel "$@"
