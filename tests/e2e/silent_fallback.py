#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Without a sound server the tone generator goes on silently, with its timing intact and
one line on standard error. Usage: silent_fallback.py TONE_PROBE"""
import subprocess
import sys
import time

from recording import Checks

checks = Checks()
start = time.monotonic()
out = subprocess.run([sys.argv[1], "800", "100:100", "300:100"], capture_output=True, text=True,
                     timeout=20)
elapsed = (time.monotonic() - start) * 1000
checks.true("exits cleanly", out.returncode == 0)
checks.true("reports silence", out.stdout.split("\n")[0].startswith("given-up"))
lines = [l for l in out.stderr.splitlines() if l.strip()]
checks.true(f"one line on standard error ({lines})", len(lines) == 1)
# 500 ms settle + 600 ms of pattern + 200 ms tail.
checks.near("timing without sound (ms)", elapsed, 1300, 150)
checks.finish()
