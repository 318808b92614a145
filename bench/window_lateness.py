#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How late the thread that times a rhythm wakes for its events, on a busy machine: the
tone probe plays 400 tones and gaps of 40 ms as the program's window thread does (the same
clock and schedule), with 8 busy processes and then with a parallel build of the project
beside them, its calling thread raised as the program's window thread is and then at
normal priority. Each Play and Stop is made some time after the moment it is scheduled
for; the rhythm lead must cover the worst of that. Prints the distribution in ms.
  scripts/with-private-servers.sh --no-x python3 bench/window_lateness.py \\
      build/dev/tests/e2e/tone_probe"""
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from recording import BusyCPUs, ParallelBuild  # noqa: E402

probe = sys.argv[1]
PAIRS = 400


def lateness(options):
    out = subprocess.run([probe, *options, "800", *["40:40"] * PAIRS], check=True,
                         stdout=subprocess.PIPE, text=True).stdout.splitlines()
    header, rows = out[0].split(), [[float(v) for v in line.split()] for line in out[1:] if line]
    # Each event is due 40 ms after the one before it was scheduled for. (One made the
    # slack or more after that is scheduled from when it was made: counted from when it
    # was due all the same.)
    events = [(call, at) for play_called, _, stop_called, _, play_at, stop_at in rows
              for call, at in ((play_called, play_at), (stop_called, stop_at))]
    late = [(call - (before + 0.040)) * 1000 for (call, _), (_, before) in zip(events[1:], events)]
    return header[2], late


def summary(late):
    q = statistics.quantiles(late, n=1000, method="inclusive")
    return (f"median {statistics.median(late):.2f}, 99 % {q[989]:.2f}, 99.9 % {q[998]:.2f}, "
            f"max {max(late):.2f} ms over {len(late)} events")


def both(load):
    for options in ([], ["--caller-normal"]):
        raised, late = lateness(options)
        caller = f"raised ({raised})" if raised != "normal" else "at normal priority"
        print(f"{load}, caller {caller}: {summary(late)}", flush=True)


with BusyCPUs():
    both("8 busy processes")
    with ParallelBuild():
        both("8 busy processes and a parallel build")
