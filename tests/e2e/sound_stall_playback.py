#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A sound server that stands still in the middle of a playback (SIGSTOP, then SIGCONT
STALL seconds later; 3 by default) is survived: once it answers again, the playback's
remaining tones sound at their lengths on the playback's grid, what fell due during the
stall is dropped rather than crammed in, nothing sounds past the playback's end, and Som
plays again at once afterwards.
Usage: sound_stall_playback.py QUIVEL [STALL]"""
import os
import signal
import statistics
import sys
import tempfile
import time

from program import TEXT_FIELD, Program
from recording import Checks, Recorder, analyze, join_cut_tones, retry, server_pid

quivel = sys.argv[1]
STALL = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
U = 50  # ms: the element length set for the test
LETTERS = 50  # one dot each
server = server_pid()


def attempt():
    checks = Checks()
    with tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program:
        program.set_element_length(U)
        program.click(TEXT_FIELD)
        program.type("e" * LETTERS)
        time.sleep(0.3)
        path, again = os.path.join(tmp, "stall.raw"), os.path.join(tmp, "again.raw")
        with Recorder(path):
            program.key("Return")
            time.sleep(1.5)
            os.kill(server, signal.SIGSTOP)
            time.sleep(STALL)
            os.kill(server, signal.SIGCONT)
            time.sleep(LETTERS * 0.25)  # past the playback's end, whatever its period
        with Recorder(again):
            program.key("Return")
            time.sleep(0.6)
        checks.logic("ends cleanly", program.terminate() == 0)
        tones = join_cut_tones(analyze(path, 800)["tones"])
        second = analyze(again, 800)["tones"]

    starts = [t["start"] for t in tones]
    if len(tones) < 6:
        checks.true(f"tones before and after the stall (got {len(tones)})", False)
        return checks
    period = statistics.median(b - a for a, b in zip(starts[:5], starts[1:5]))
    # Every tone one period after the one before, but at the stall. (Where the recording
    # passes through the stalled server, the stall may be missing from it: the break in
    # the grid is found by its length, whatever it is.)
    breaks = [i + 1 for i, (a, b) in enumerate(zip(starts, starts[1:])) if abs(b - a - period) > 2]
    print(f"period {period:.1f} ms; {len(tones)} tones, the grid breaks before {breaks}")
    checks.true(f"one break in the grid, at the stall (got {len(breaks)})", len(breaks) == 1)
    after = tones[breaks[0]:] if breaks else []
    checks.true(f"tones after the server answers again (got {len(after)})", len(after) >= 10)
    cut = breaks[0] - 1 if breaks else -1  # the tone sounding as the server stopped
    for i, t in enumerate(tones):
        if i != cut:
            checks.near(f"tone {i}: length (ms)", t["length"], U, 2)
    # What fell due while the server stood still is dropped, not played late: as many
    # tones fewer as the stall holds periods (one more or less at each end).
    due = round(STALL * 1000 / period)
    checks.true(f"the tones due during the stall are dropped, not played later ({len(tones)} "
                f"heard of {LETTERS}, {due} due during the stall)",
                LETTERS - due - 2 <= len(tones) <= LETTERS - due + 2)
    checks.true(f"Som plays again at once afterwards (got {len(second)} tones)",
                len(second) >= 1)
    return checks


retry(attempt)
