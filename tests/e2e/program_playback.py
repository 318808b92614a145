#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The real program plays the Morse field: type "sos", set the frequency to 600, press
Enter, and decode the recording of the sound server's sink; then a second Enter during a
long text stops the playback within one character, and SIGTERM during a playback ends the
program at once.
Usage: program_playback.py QUIVEL [--no-sound]"""
import os
import sys
import tempfile
import time

from program import FREQUENCY_FIELD, MORSE_FIELD, TEXT_FIELD, Program
from recording import Checks, Recorder, analyze, errors_summary, retry

quivel = sys.argv[1]
with_sound = "--no-sound" not in sys.argv
U = 100  # the element length the window starts with
LONG_TEXT = "tttttttttt"  # ten dashes, one character each


def check_sos(checks, result):
    tones = result["tones"]
    expected = [U, U, U, 3 * U, 3 * U, 3 * U, U, U, U]
    checks.true(f"nine tones heard (got {len(tones)})", len(tones) == 9)
    checks.true(f"no step in the signal ({result['steps']} steps)", result["steps"] == 0)
    tone_errors, gap_errors = [], []
    for i, (t, want) in enumerate(zip(tones, expected)):
        checks.near(f"tone {i} length", t["length"], want, 3)
        checks.near(f"tone {i} frequency", t.get("frequency", 0), 600, 2)
        tone_errors.append(t["length"] - want)
        if i + 1 < len(tones):
            gap = tones[i + 1]["start"] - t["end"]
            want_gap = 4 * U if i in (2, 5) else U
            checks.near(f"gap after tone {i}", gap, want_gap, 3)
            gap_errors.append(gap - want_gap)
    if tone_errors and gap_errors:
        print("tone length error:", errors_summary(tone_errors))
        print("gap length error:", errors_summary(gap_errors))


def attempt():
    checks = Checks()
    with tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program:
        program.type("sos")
        program.click(FREQUENCY_FIELD)
        program.key("ctrl+a")
        program.type("600")
        time.sleep(0.3)
        sos, long_text = os.path.join(tmp, "sos.raw"), os.path.join(tmp, "long.raw")
        with Recorder(sos) if with_sound else open(os.devnull):
            program.key("Return")
            time.sleep(3.5)
        checks.logic("the Morse field reads '... ___ ...'",
                    program.field_text(MORSE_FIELD).strip() == "... ___ ...")

        program.click(TEXT_FIELD)
        program.key("ctrl+a")
        program.type(LONG_TEXT)
        time.sleep(0.3)
        with Recorder(long_text) if with_sound else open(os.devnull) as recorder:
            program.key("Return")
            time.sleep(1.5)
            program.key("Return")
            second_enter = time.monotonic()
            time.sleep(1.5)
        checks.logic("the window answers after the stopped playback",
                    program.field_text(TEXT_FIELD).strip() == LONG_TEXT)
        # SIGTERM in the middle of a playback ends the program cleanly and at once.
        program.key("Return")
        time.sleep(1.0)
        sent = time.monotonic()
        checks.logic("ends cleanly on SIGTERM during a playback", program.terminate() == 0)
        checks.logic(f"within a second ({time.monotonic() - sent:.2f} s)",
                     time.monotonic() - sent < 1.0)
        output = program.output()
        print(output.strip())
        if not with_sound:
            checks.true("one line on standard error",
                        len([l for l in output.splitlines() if l]) == 1)
            return checks
        check_sos(checks, analyze(sos, 600))
        tones = analyze(long_text, 600)["tones"]
        checks.true(f"the second Enter stopped the playback ({len(tones)} of "
                    f"{len(LONG_TEXT)} dashes heard)", 0 < len(tones) < len(LONG_TEXT))
        if tones:
            # The press is taken before the next character: at most the current dash and
            # its silence (3U + U) go on after it.
            late = recorder.clock_time(tones[-1]["end"]) - second_enter
            checks.true(f"the last dash ended {late * 1000:.0f} ms after the second Enter "
                        f"(at most {4 * U} ms)", late <= 4 * U / 1000 + 0.05)
    return checks


if with_sound:
    retry(attempt)
else:
    attempt().finish()
