#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Som -> sound latency of the real program: 10 mouse clicks on Som and 10 Alt+S, each timed
from the event reaching the X server to the first tone's half amplitude at the sink's
monitor; prints min / median / max for each. Run under the harness with --a11y and the
system's Python (bench/key_latency.sh does)."""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from program import MORSE_FIELD, Keyboard, Program  # noqa: E402
from recording import Recorder, analyze, errors_summary  # noqa: E402

TRIES = 10


def fake_click(keyboard):
    """A left click through the X server's test extension; returns when the server has it."""
    import ctypes
    keyboard.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                  ctypes.c_ulong]
    keyboard.xtst.XTestFakeButtonEvent(keyboard.display, 1, 1, 0)
    keyboard.x11.XSync(keyboard.display, 0)
    at = time.monotonic()
    keyboard.xtst.XTestFakeButtonEvent(keyboard.display, 1, 0, 0)
    keyboard.x11.XSync(keyboard.display, 0)
    return at


def alt_s(keyboard):
    keyboard.press("Alt_L")
    at = keyboard.press("s")
    keyboard.release("s")
    keyboard.release("Alt_L")
    return at


def series(program, keyboard, path, trigger):
    asked = []
    with Recorder(path) as recorder:
        for _ in range(TRIES):
            asked.append(trigger(keyboard))
            time.sleep(0.6)  # a dot and its gap at U = 100, then silence
    tones = analyze(path, 800)["tones"]
    if len(tones) != TRIES:
        return f"{len(tones)} tones for {TRIES} tries"
    return errors_summary([(recorder.clock_time(t["start"]) - a) * 1000
                           for t, a in zip(tones, asked)])


with tempfile.TemporaryDirectory() as tmp, Program(sys.argv[1], tmp) as program:
    keyboard = Keyboard()
    program.click(MORSE_FIELD)
    program.type(".")
    x, y = program.centre("Som")
    from program import xdotool
    xdotool("mousemove", str(x), str(y))
    time.sleep(0.3)
    print("Som click to sound:", series(program, keyboard, os.path.join(tmp, "c.raw"), fake_click))
    print("Alt+S to sound:", series(program, keyboard, os.path.join(tmp, "k.raw"), alt_s))
