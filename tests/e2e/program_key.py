#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The key field of the real program under the private X server: a key held for 800 ms
(with the X server's auto-repeat on) keys one dash and sounds one unbroken tone; short
presses measure the time from a key event reaching the server to the tone's start and end.
Usage: program_key.py QUIVEL"""
import os
import sys
import tempfile
import time

from program import KEY_FIELD, MORSE_FIELD, TEXT_FIELD, Keyboard, Program
from recording import Checks, Recorder, analyze, errors_summary, retry

quivel = sys.argv[1]
PRESSES = 20
HOLDS = 3


def attempt():
    checks = Checks()
    with tempfile.TemporaryDirectory() as tmp:
        def hold(n):
            return os.path.join(tmp, f"hold{n}.raw")

        presses = os.path.join(tmp, "presses.raw")
        times = play(checks, tmp, hold, presses)
        hold_results = [analyze(hold(n), 800) for n in range(HOLDS)]
        presses_result = analyze(presses, 800)

    for n, result in enumerate(hold_results):
        tones = result["tones"]
        checks.true(f"hold {n}: one unbroken tone while the key was held (got {len(tones)})",
                    len(tones) == 1)
        checks.true(f"hold {n}: no step in the signal ({result['steps']} steps)",
                    result["steps"] == 0)
        if len(tones) == 1:
            checks.near(f"hold {n}: the tone lasts as long as the hold (ms)",
                        tones[0]["length"], 800, 20)

    tones = presses_result["tones"]
    checks.true(f"{PRESSES} presses, {PRESSES} tones (got {len(tones)})", len(tones) == PRESSES)
    if len(tones) == PRESSES:
        recorder = times["recorder"]
        start = [(recorder.clock_time(t["start"]) - p) * 1000 for t, (p, _) in zip(tones, times["keys"])]
        stop = [(recorder.clock_time(t["end"]) - r) * 1000 for t, (_, r) in zip(tones, times["keys"])]
        print(f"key press to tone start (half amplitude at the sink): {errors_summary(start)}")
        print(f"key release to silence (half amplitude at the sink): {errors_summary(stop)}")
        checks.true("every tone starts within 30 ms of its key press", max(start) < 30)
        checks.true("every tone stops within 30 ms of its key release", max(stop) < 30)
    return checks


def play(checks, tmp, hold, presses):
    """Keys long holds, then short presses, each recorded; returns when each key event
    reached the X server, and the presses' recorder."""
    with Program(quivel, tmp) as program:
        keyboard = Keyboard()
        for n in range(HOLDS):
            program.click(*KEY_FIELD)
            program.key("Delete")  # empties both fields
            with Recorder(hold(n)):
                keyboard.press("a")
                time.sleep(0.8)
                keyboard.release("a")
            checks.logic(f"hold {n}: one dash keyed",
                         program.field_text(*MORSE_FIELD).strip() == "_")
            checks.logic(f"hold {n}: translated to T",
                         program.field_text(*TEXT_FIELD).strip() == "T")

        program.click(*KEY_FIELD)
        keys = []
        with Recorder(presses) as recorder:
            for _ in range(PRESSES):
                pressed = keyboard.press("a")
                time.sleep(0.1)
                keys.append((pressed, keyboard.release("a")))
                time.sleep(0.3)
        checks.logic("ends cleanly on SIGTERM", program.terminate() == 0)
    return {"keys": keys, "recorder": recorder}


retry(attempt)
