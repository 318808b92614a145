#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The user's volume for the program survives a sound server that answers late at the
program's start: the server is stopped (SIGSTOP) before the program starts and goes on
0.5, 2 and 10 s later; the program's window is up meanwhile, then it plays, then it ends
cleanly, and the mixer must still give the program the user's 40 %. Each stall is tried
QUIVEL_TEST_STARTS times (2 by default). Usage: sound_volume_slow_start.py QUIVEL"""
import os
import signal
import sys
import tempfile
import time

from mixer import remember_volume, remembered_volume
from program import TEXT_FIELD, Program
from recording import Checks, server_pid

quivel = sys.argv[1]
STARTS = int(os.environ.get("QUIVEL_TEST_STARTS", "2"))
STALLS = [0.5, 2.0, 10.0]
USER_VOLUME = 40

checks = Checks()
server = server_pid()
remember_volume(USER_VOLUME)
for stall in STALLS:
    for n in range(STARTS):
        with tempfile.TemporaryDirectory() as tmp:
            os.kill(server, signal.SIGSTOP)
            resumed = False
            try:
                started = time.monotonic()
                with Program(quivel, tmp) as program:
                    up = time.monotonic() - started
                    time.sleep(max(0.0, stall - up))
                    os.kill(server, signal.SIGCONT)
                    resumed = True
                    time.sleep(1.5)  # a given-up link is tried again a second later
                    program.click(TEXT_FIELD)
                    program.type("e")
                    program.key("Return")
                    time.sleep(1.0)
                    checks.logic(f"stall {stall} s, start {n}: ends cleanly",
                                 program.terminate() == 0)
            finally:
                if not resumed:
                    os.kill(server, signal.SIGCONT)
        volume = remembered_volume()
        checks.logic(f"stall {stall} s, start {n}: the user's volume is back {volume}",
                     volume == (USER_VOLUME, USER_VOLUME))
checks.finish()
