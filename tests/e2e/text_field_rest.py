#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Both programs rest with the focus in a text field: 30 s after the last tone no thread
of theirs wakes and they cost no CPU, though the text cursor blinked while the learner
typed (it stops a while after the last input, as on the desktops).

QUIVEL Curso after a copying round stopped by the learner, the focus in "Sua cópia";
QUIVEL after Som, the focus in Texto.
Usage: text_field_rest.py QUIVEL QUIVEL_CURSO"""
import os
import sys
import tempfile
import time

from program import Program
from recording import Checks

quivel, curso = sys.argv[1], sys.argv[2]
IDLE_AFTER = 30.0  # the programs' promise: nothing at all this long after the last tone
WATCH = 4.0


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def switches(pid):
    """Each thread's context switches so far, by thread id."""
    counts = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                counts[task] = sum(int(line.split()[1]) for line in f
                                   if line.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")))
        except FileNotFoundError:
            pass
    return counts


def watch_rest(checks, program, what, last_tone):
    # Watched from a few seconds past the promise: Qt's thread pool lets a thread it no
    # longer needs end 30 s after its last task, once, and that is no waking at rest.
    time.sleep(max(0.0, IDLE_AFTER + 5 - (time.monotonic() - last_tone)))
    pid = program.proc.pid
    ticks, before = cpu_ticks(pid), switches(pid)
    time.sleep(WATCH)
    after, ticks = switches(pid), cpu_ticks(pid) - ticks
    woken = sum(after[t] - before[t] for t in after if t in before)
    ended = [t for t in before if t not in after]
    print(f"{what}: {woken} wake-ups and {ticks} CPU ticks in {WATCH:.0f} s of rest; "
          f"{len(ended)} threads ended, {len(set(after) - set(before))} started")
    checks.true(f"{what}: no thread woken at rest ({woken})", woken == 0)
    checks.true(f"{what}: no CPU at rest ({ticks} ticks)", ticks == 0)


checks = Checks()
with tempfile.TemporaryDirectory() as tmp:
    with Program(curso, tmp, title="^QUIVEL Curso$", name="QUIVEL Curso",
                 env={"XDG_DATA_HOME": os.path.join(tmp, "data")}) as program:
        program.key("alt+c")
        time.sleep(2)
        program.key("alt+p")  # Parar
        last_tone = time.monotonic()
        program.key("alt+s")
        program.type("kmk")
        watch_rest(checks, program, "QUIVEL Curso, the focus in Sua cópia", last_tone)
    with Program(quivel, tmp) as program:
        program.click("Texto")
        program.type("e")
        program.key("alt+s")  # Som: one dot
        last_tone = time.monotonic() + 0.5
        program.click("Texto")
        program.type("e")
        watch_rest(checks, program, "QUIVEL, the focus in Texto", last_tone)
checks.finish()
