#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program on a user's desktop, driven by real key events and read as a screen reader
reads it: keys that change nothing (Tab, Shift+Tab, copying, arrows) leave accented text
and hand-typed codes as typed; a key held in the key field stops sounding when another
control takes the focus; closing the window during a playback ends the sound with it.
Usage: program_desktop.py QUIVEL"""
import os
import sys
import tempfile
import time

from accessible import Controls
from program import Keyboard, Program
from recording import Checks, Recorder, analyze, retry

quivel = sys.argv[1]
TYPED = "ação olá, mundo!"
HAND_TYPED = "... ._._._._ ___"  # the middle code is in no table


def fields_keep_what_was_typed(checks, program, ui):
    ui.focus(ui.morse)
    program.type(HAND_TYPED)
    ui.focus(ui.text)
    program.key("ctrl+a")
    program.type(TYPED)
    time.sleep(0.3)
    text, morse = ui.value(ui.text), ui.value(ui.morse)
    checks.logic(f"Texto holds what was typed ({text!r})", text == TYPED)
    checks.logic(f"Morse follows the text ({morse!r})", morse.startswith("._ "))
    for keys, where in [(["Tab"], ui.text), (["shift+Tab"], ui.morse),
                        (["ctrl+a", "ctrl+c"], ui.morse), (["Left", "End"], ui.morse),
                        (["Right"], ui.text)]:
        ui.focus(where)
        program.key(*keys)
        time.sleep(0.2)
        checks.logic(f"{'+'.join(keys)} in {where.get_name()}: Texto keeps {TYPED!r} "
                     f"(got {ui.value(ui.text)!r})", ui.value(ui.text) == TYPED)
        checks.logic(f"{'+'.join(keys)} in {where.get_name()}: Morse unchanged",
                     ui.value(ui.morse) == morse)

    # A code typed by hand in the Morse field, then Shift+Tab back to Texto.
    ui.focus(ui.morse)
    program.key("ctrl+a")
    program.type(HAND_TYPED)
    time.sleep(0.2)
    program.key("shift+Tab")
    time.sleep(0.2)
    checks.logic(f"Shift+Tab keeps the hand-typed code ({ui.value(ui.morse)!r})",
                 ui.value(ui.morse) == HAND_TYPED)


def attempt():
    checks = Checks()
    with tempfile.TemporaryDirectory() as tmp:
        held, closed = os.path.join(tmp, "held.raw"), os.path.join(tmp, "closed.raw")
        with Program(quivel, tmp) as program:
            ui = Controls()
            fields_keep_what_was_typed(checks, program, ui)

            # Hold a key in the key field; Texto takes the focus 300 ms into the hold, and
            # the key comes up there before the X server's auto-repeat would type into it.
            ui.focus(ui.key)
            program.key("Delete")
            keyboard = Keyboard()
            with Recorder(held) as recorder:
                keyboard.press("a")
                time.sleep(0.3)
                focus_moved = time.monotonic()
                ui.focus(ui.text)
                time.sleep(0.15)
                keyboard.release("a")
            checks.logic(f"the interrupted hold keyed a dash ({ui.value(ui.morse)!r})",
                         ui.value(ui.morse) == "_")
            checks.logic("the release in Texto typed nothing there",
                         ui.value(ui.text) == "T")
            held_tones = analyze(held, 800)["tones"]
            checks.true(f"one tone for the hold (got {len(held_tones)})", len(held_tones) == 1)
            if held_tones:
                late = (recorder.clock_time(held_tones[0]["end"]) - focus_moved) * 1000
                checks.true(f"the tone ends within 20 ms of the focus moving ({late:.1f} ms)",
                            late <= 20)

            # Ten T at 100 ms: a dash, its gap and a letter space, 700 ms a letter. The window
            # is closed in the middle of the second dash (700 to 1000 ms).
            ui.focus(ui.text)
            program.key("ctrl+a")
            program.type("tttttttttt")
            with Recorder(closed) as recorder:
                program.key("Return")
                time.sleep(0.85)
                close_sent = keyboard.ask_to_close(program.window)
                exit_code = program.proc.wait(timeout=10)
                ended = time.monotonic()
            checks.logic(f"the program ends cleanly when closed (exit {exit_code})",
                         exit_code == 0)
            print(f"the program ended {(ended - close_sent) * 1000:.0f} ms after the close")
        closed_tones = analyze(closed, 800)["tones"]
    checks.true(f"only the two dashes begun before the close sound (got {len(closed_tones)})",
                len(closed_tones) == 2)
    if closed_tones:
        last_end = recorder.clock_time(closed_tones[-1]["end"])
        # The close is taken between two characters, as every other event of a playback is:
        # the dash under way ends first (at most 3 elements of 100 ms).
        after = (last_end - close_sent) * 1000
        print(f"the sound ended {after:.1f} ms after the close was asked")
        checks.true("the sound ends with the dash under way at the close", after <= 300 + 20)
        checks.true("the sound ended before the program did",
                    last_end <= ended)
    return checks


retry(attempt)
