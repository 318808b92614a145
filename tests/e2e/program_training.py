#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The training window of the real program: Alt+T opens it and it plays a letter; the
letter is decoded from the recording and typed, and the next letter sounds; a wrong
answer brings the same letter again. Usage: program_training.py QUIVEL"""
import os
import sys
import tempfile
import time

from program import Program, visible_windows, xdotool
from recording import MORSE_LETTERS, Checks, Recorder, analyze, retry

quivel = sys.argv[1]
U = 100  # the element length the main window starts with


def heard(path, checks, what):
    """The letter in a recording: its tones read as dots and dashes."""
    tones = analyze(path, 800)["tones"]
    code = "".join("." if t["length"] < 2 * U else "_" for t in tones)
    lengths_ok = all(abs(t["length"] - (U if t["length"] < 2 * U else 3 * U)) < 5 for t in tones)
    letter = MORSE_LETTERS.get(code, "?")
    checks.true(f"{what}: heard '{code}' = {letter}", letter != "?" and lengths_ok)
    return letter


def attempt():
    checks = Checks()
    with tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program:
        paths = [os.path.join(tmp, f"{n}.raw") for n in range(3)]
        with Recorder(paths[0]):
            program.key("alt+t")
            time.sleep(2.5)
        dialogs = visible_windows("^Treinar$")
        checks.logic("Alt+T opened the training window", len(dialogs) == 1)
        if dialogs:
            xdotool("windowfocus", "--sync", dialogs[0])
        first = heard(paths[0], checks, "first letter")

        with Recorder(paths[1]):
            program.type(first.lower())
            time.sleep(2.5)
        second = heard(paths[1], checks, "after the right answer")
        checks.true("a right answer brings the next letter", second != first)

        wrong = "E" if second != "E" else "T"
        with Recorder(paths[2]):
            program.type(wrong.lower())
            time.sleep(2.5)
        again = heard(paths[2], checks, f"after the wrong answer {wrong}")
        checks.true("a wrong answer brings the same letter again", again == second)

        program.key("Escape")
        time.sleep(0.3)
        checks.logic("Esc closed the training window", not visible_windows("^Treinar$"))
        checks.logic("ends cleanly on SIGTERM", program.terminate() == 0)
    return checks


retry(attempt)
