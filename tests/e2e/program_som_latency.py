#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Som answers at once: 10 mouse clicks on Som, 10 Alt+S and 10 Enter, each timed from the
event reaching the X server to the first tone's half amplitude at the sink's monitor,
the median within LIMIT_MS and every one within WORST_MS; and the training window's
character as quickly after its half-second wait, from the answer's key. A rhythm sounds
the short lead of a key behind its schedule (its caller hands each start and stop over
ahead of its time), so Som answers as quickly as a key.
Usage: program_som_latency.py QUIVEL [--report] (--report prints the latencies and checks
nothing about them)"""
import ctypes
import os
import sys
import tempfile
import time

from program import MORSE_FIELD, Keyboard, Program, visible_windows, xdotool
from recording import Checks, Recorder, analyze, errors_summary, retry

quivel = sys.argv[1]
report = "--report" in sys.argv
TRIES = 10
PIPEWIRE = bool(os.environ.get("QUIVEL_PIPEWIRE_PID"))
# PipeWire does not rewind: a rhythm's first tone waits for what the server has already
# taken from the queue, which varies by a graph cycle or so.
LIMIT_MS = 25 if PIPEWIRE else 12
WORST_MS = 35 if PIPEWIRE else 20
TRAINING_WAIT_MS = 500  # the training window's pause before it plays the next character


def fake_click(keyboard):
    """A left click through the X server's test extension; returns when the server has it."""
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


def enter(keyboard):
    at = keyboard.press("Return")
    keyboard.release("Return")
    return at


def latencies(path, trigger, keyboard, pause=0.6, wait_ms=0):
    """Each trigger's time to the first tone after it, in ms; none when one has none."""
    asked = []
    with Recorder(path) as recorder:
        for _ in range(TRIES):
            asked.append(trigger(keyboard))
            time.sleep(pause)
    starts = [recorder.clock_time(t["start"]) for t in analyze(path, 800)["tones"]]
    values = []
    for n, a in enumerate(asked):
        until = asked[n + 1] if n + 1 < len(asked) else float("inf")
        first = [s for s in starts if a < s < until]
        if not first:
            return None, f"no tone after try {n + 1}"
        values.append((first[0] - a) * 1000 - wait_ms)
    return values, None


def attempt():
    checks = Checks()
    with tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program:
        keyboard = Keyboard()
        program.set_element_length(20)  # every training character fits between two answers
        program.click(MORSE_FIELD)
        program.type(".")  # a dot and its gap, then silence
        x, y = program.centre("Som")
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.3)
        series = [("Som click", fake_click), ("Alt+S", alt_s), ("Enter", enter)]
        results = [(what, *latencies(os.path.join(tmp, f"{n}.raw"), trigger, keyboard))
                   for n, (what, trigger) in enumerate(series)]

        program.key("alt+t")
        time.sleep(1.5)  # its first character
        dialogs = visible_windows("^Treinar$")
        checks.logic("Alt+T opened the training window", len(dialogs) == 1)
        if dialogs:
            xdotool("windowfocus", "--sync", dialogs[0])
            # "Não sei" is not pressed: any answer, right or wrong, brings a character
            # after the wait. A space is no answer, so an E is typed.
            results.append(("training character after its wait",
                            *latencies(os.path.join(tmp, "training.raw"),
                                       lambda k: (k.press("e"), k.release("e"))[0], keyboard,
                                       pause=1.0, wait_ms=TRAINING_WAIT_MS)))
            program.key("Escape")
        checks.logic("ends cleanly on SIGTERM", program.terminate() == 0)

    for what, values, problem in results:
        checks.true(f"{what}: a tone for each ({problem or 'yes'})", values is not None)
        if values is None:
            continue
        print(f"{what} to sound: {errors_summary(values)}")
        if not report:
            median = sorted(values)[len(values) // 2]
            checks.true(f"{what}: first tone within {LIMIT_MS} ms, median ({median:.1f})",
                        median <= LIMIT_MS)
            checks.true(f"{what}: every first tone within {WORST_MS} ms ({max(values):.1f})",
                        max(values) <= WORST_MS)
    return checks


if report:
    attempt().finish()
else:
    retry(attempt)
