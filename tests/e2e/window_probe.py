#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Asks QUIVEL's main window for the length of its Texto field every 20 ms on the
accessibility bus, and writes how long each answer took (ms) to OUT, one per line after a
first line "ready". The window thread answers these questions, so a long wait is a window
that did not answer. Runs until SIGTERM. Usage: window_probe.py OUT"""
import signal
import sys
import time

from accessible import Atspi, Controls

out = open(sys.argv[1], "w", buffering=1)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
Atspi.set_timeout(30000, 30000)  # a window that does not answer is measured, not given up on
field = Controls().text
out.write("ready\n")
while True:
    asked = time.monotonic()
    Atspi.Text.get_character_count(field)
    out.write(f"{(time.monotonic() - asked) * 1000:.1f}\n")
    time.sleep(0.02)
