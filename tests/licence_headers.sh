#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file the repository holds carries the licence's SPDX line in its first lines.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=$(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.py' '*.sh' '*.cmake' \
  'CMakeLists.txt' '*/CMakeLists.txt' '.ci/run' '*.desktop' '*.xml.in' '*.svg' '*.1' |
  while read -r f; do head -3 "$f" | grep -q "SPDX-License-Identifier: MIT" || echo "$f"; done)
if [[ -n $missing ]]; then
  echo "without the SPDX line:"
  echo "$missing"
  exit 1
fi
echo "every source file carries the SPDX line"
