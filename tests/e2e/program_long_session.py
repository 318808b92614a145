#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A long session keeps its timing: the rhythm of a playback and a key's latency measured
in the first minute, then playbacks every 5 s for MINUTES (2 by default), then both
measured again. The server's reported position drifts against the steady clock (some 150
parts per million were measured on PulseAudio): unless the program follows it at every
playback's start, the last playbacks are placed on a timeline tens of milliseconds off,
and a jump is corrected in the middle of one. Every tone and gap of the measured
playbacks within 0.1 ms, the key's latency as in the first minute (within 2 ms, median of
ten presses).
Usage: program_long_session.py QUIVEL [MINUTES]"""
import os
import statistics
import sys
import tempfile
import time

from program import KEY_FIELD, TEXT_FIELD, Keyboard, Program
from recording import Checks, Recorder, analyze, check_rhythm, errors_summary, retry

quivel = sys.argv[1]
MINUTES = float(sys.argv[2]) if len(sys.argv) > 2 else 2.0
U = 40
TEXT = "paris"
# PARIS at U: (tone, gap after it) in ms; four units between letters.
CODE = [".__.", "._", "._.", "..", "..."]
EXPECTED = []
for letter in CODE:
    EXPECTED += [(U if s == "." else 3 * U, U) for s in letter]
    EXPECTED[-1] = (EXPECTED[-1][0], 4 * U)


def measure(checks, program, keyboard, tmp, when):
    path = os.path.join(tmp, f"rhythm-{when}.raw")
    # The key taps below key Morse into the fields: the text is set again each time.
    program.click(TEXT_FIELD)
    program.key("ctrl+a")
    program.type(TEXT)
    with Recorder(path):
        program.key("Return")
        time.sleep(sum(t + g for t, g in EXPECTED) / 1000 + 0.3)
    tones = analyze(path, 800)["tones"]
    checks.true(f"{when}: {len(EXPECTED)} tones (got {len(tones)})", len(tones) == len(EXPECTED))
    tone_errors, gap_errors = check_rhythm(checks, tones, EXPECTED)
    if tone_errors:
        print(f"{when}: tone error {errors_summary(tone_errors)}")
    if gap_errors:
        print(f"{when}: gap error {errors_summary(gap_errors)}")
    program.click(KEY_FIELD)
    path = os.path.join(tmp, f"key-{when}.raw")
    keys = []
    with Recorder(path) as recorder:
        for _ in range(10):
            keys.append(keyboard.press("a"))
            time.sleep(0.1)
            keyboard.release("a")
            time.sleep(0.3)
    tones = analyze(path, 800)["tones"]
    checks.true(f"{when}: ten key tones (got {len(tones)})", len(tones) == 10)
    latency = statistics.median((recorder.clock_time(t["start"]) - p) * 1000
                                for t, p in zip(tones, keys)) if tones else float("nan")
    print(f"{when}: key to tone {latency:.1f} ms (median)")
    return latency


def attempt():
    checks = Checks()
    with tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program:
        keyboard = Keyboard()
        program.set_element_length(U)
        first = measure(checks, program, keyboard, tmp, "first minute")
        program.click(TEXT_FIELD)
        program.key("ctrl+a")
        program.type(TEXT)
        ends = time.monotonic() + MINUTES * 60
        playbacks = 0
        while time.monotonic() < ends:
            program.key("Return")
            playbacks += 1
            time.sleep(5.0)
        last = measure(checks, program, keyboard, tmp, f"after {playbacks} playbacks")
        checks.near("the key's latency as in the first minute (ms)", last, first, 2.0)
        checks.logic("ends cleanly", program.terminate() == 0)
    return checks


retry(attempt)
