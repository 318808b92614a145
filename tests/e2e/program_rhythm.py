#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The rhythm of the real program with every CPU kept busy: "paris paris" played by Som at
U = 20 and U = 100 ms, and the character the training window plays at U = 20; every tone
and gap within 0.1 ms of the nominal rhythm at half amplitude, the whole span within 0.2 ms,
no step (click) anywhere. With --build-beside, a parallel build of the project runs beside
the busy processes. Usage: program_rhythm.py QUIVEL [--build-beside]"""
import contextlib
import os
import sys
import tempfile
import time

from program import TEXT_FIELD, Program, visible_windows, xdotool
from recording import (MORSE_CODE, BusyCPUs, Checks, ParallelBuild, Recorder, analyze,
                       check_rhythm, errors_summary, retry)

quivel = sys.argv[1]
beside = ParallelBuild if "--build-beside" in sys.argv else contextlib.nullcontext


def nominal(text, u):
    """(tone, gap after it) in ms for a text as the program plays it: each element is
    followed by one unit of silence, and each space of the Morse string by three more (so
    four units between letters, seven between words)."""
    rhythm = []
    for word in text.upper().split():
        for letter in word:
            for symbol in MORSE_CODE[letter]:
                rhythm.append([u if symbol == "." else 3 * u, u])
            rhythm[-1][1] = 4 * u
        rhythm[-1][1] = 7 * u
    return [tuple(r) for r in rhythm]


def summary(checks, what, tone_errors, gap_errors):
    if tone_errors:
        print(f"{what}: tone error {errors_summary(tone_errors)}")
    if gap_errors:
        print(f"{what}: gap error {errors_summary(gap_errors)}")


def attempt():
    checks = Checks()
    with (tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program, BusyCPUs(),
          beside()):
        program.click(TEXT_FIELD)
        program.type("paris paris")
        for u in (20, 100):
            program.set_element_length(u)
            expected = nominal("paris paris", u)
            length = sum(t + g for t, g in expected) / 1000
            path = os.path.join(tmp, f"paris{u}.raw")
            with Recorder(path):
                program.click(TEXT_FIELD)
                program.key("Return")
                time.sleep(length + 0.5)
            result = analyze(path, 800)
            tones = result["tones"]
            checks.true(f"U = {u}: {len(expected)} tones heard (got {len(tones)})",
                        len(tones) == len(expected))
            checks.true(f"U = {u}: no step ({result['steps']})", result["steps"] == 0)
            summary(checks, f"paris paris at U = {u}", *check_rhythm(checks, tones, expected))

        program.set_element_length(20)
        path = os.path.join(tmp, "training.raw")
        with Recorder(path):
            program.key("alt+t")
            time.sleep(1.5)
        dialogs = visible_windows("^Treinar$")
        checks.logic("Alt+T opened the training window", len(dialogs) == 1)
        tones = analyze(path, 800)["tones"]
        heard = "".join("." if t["length"] < 40 else "_" for t in tones)
        letter = next((k for k, v in MORSE_CODE.items() if v == heard), None)
        checks.true(f"the training window played a letter ('{heard}' = {letter})",
                    letter is not None)
        if letter:
            expected = [(20 if s == "." else 60, 20) for s in MORSE_CODE[letter]]
            summary(checks, f"training letter {letter} at U = 20",
                    *check_rhythm(checks, tones, expected))
        if dialogs:
            xdotool("windowfocus", "--sync", dialogs[0])
            program.key("Escape")
        checks.logic("ends cleanly on SIGTERM", program.terminate() == 0)
    return checks


retry(attempt)
