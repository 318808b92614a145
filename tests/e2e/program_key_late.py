#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The key field of the real program when its window thread is late: the program is
stopped (SIGSTOP) from just before each release until just after the next press, so that
it handles every release after the key is down again, as a loaded machine can make it.
30 holds of 60 to 150 ms with 100 ms pauses must key 30 dots: none merged, none lost.
What is keyed is checked, not the tones: a program that was stopped cannot sound a tone
while it is stopped. Then a key held while the focus moves to the text field (a click):
its auto-repeat types nothing there, and the text field shows only the keyed dash's
translation. Usage: program_key_late.py QUIVEL"""
import os
import random
import signal
import sys
import tempfile
import time

from program import KEY_FIELD, MORSE_FIELD, TEXT_FIELD, Keyboard, Program
from recording import Checks

quivel = sys.argv[1]
_rng = random.Random(31)
HOLDS = [_rng.randint(60, 150) for _ in range(30)]
PAUSE = 0.1  # shorter than a letter space: the dots stay one run

checks = Checks()
with tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program:
    keyboard = Keyboard()
    program.click(KEY_FIELD)
    program.key("Delete")
    keyboard.press("a")
    for n, hold in enumerate(HOLDS):
        time.sleep(hold / 1000)
        os.kill(program.proc.pid, signal.SIGSTOP)
        keyboard.release("a")
        time.sleep(PAUSE)
        if n + 1 < len(HOLDS):
            keyboard.press("a")
        os.kill(program.proc.pid, signal.SIGCONT)
    time.sleep(0.5)
    keyed = program.field_text(MORSE_FIELD)
    checks.logic(f"{len(HOLDS)} holds keyed {len(HOLDS)} dots (got {keyed!r})",
                 keyed.strip() == "." * len(HOLDS))

    program.click(KEY_FIELD)
    program.key("Delete")
    keyboard.press("a")
    time.sleep(0.4)
    program.click(TEXT_FIELD)  # the focus leaves with the key held
    time.sleep(1.0)  # the X server repeats the held key meanwhile
    keyboard.release("a")
    time.sleep(0.3)
    text = program.field_text(TEXT_FIELD)
    checks.logic(f"a key held as the focus left types nothing in the text field ({text!r})",
                 text.strip() == "T")
    checks.logic("ends cleanly on SIGTERM", program.terminate() == 0)
checks.finish()
