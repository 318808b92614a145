#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Two or three instances of the program never lose the user's volume for it. TRIALS times:
2 or 3 instances start at random moments, overlap, and end in random order by random
signals (SIGTERM, SIGINT, SIGHUP, SIGKILL). After a trial in which an instance was
killed, the user starts the program once more and closes it (as the README says a killed
program's volume comes back); then the mixer must remember the user's 40 % again.
Usage: sound_volume_instances.py QUIVEL [TRIALS] (prints a line per trial)"""
import os
import random
import signal
import subprocess
import sys
import time

from mixer import our_streams, remember_volume, remembered_volume
from recording import Checks

quivel = sys.argv[1]
TRIALS = int(sys.argv[2]) if len(sys.argv) > 2 else 6
USER_VOLUME = 40  # percent
SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGKILL]
rng = random.Random(6)
locale = os.environ.get("QUIVEL_TEST_LOCALE", "C")
env = dict(os.environ, LANG=locale, LC_ALL=locale)


def start():
    return subprocess.Popen([quivel], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def wait_for_streams(count, timeout=15):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if len(our_streams()) >= count:
            return True
        time.sleep(0.05)
    return False


def end(proc, sig):
    proc.send_signal(sig)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return False
    return True


checks = Checks()
remember_volume(USER_VOLUME)
lost = 0
for trial in range(TRIALS):
    count = rng.choice((2, 3))
    procs = []
    try:
        for _ in range(count):
            procs.append(start())
            time.sleep(rng.uniform(0.0, 0.8))
        checks.logic(f"trial {trial}: {count} instances play", wait_for_streams(count))
        time.sleep(rng.uniform(0.0, 0.5))
        order = list(range(count))
        rng.shuffle(order)
        ends = [rng.choice(SIGNALS) for _ in order]
        for i, sig in zip(order, ends):
            checks.logic(f"trial {trial}: instance {i} ends on {sig.name}", end(procs[i], sig))
            time.sleep(rng.uniform(0.0, 0.4))
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.wait()
    killed = signal.SIGKILL in ends
    if killed:
        after = start()
        wait_for_streams(1)
        time.sleep(0.3)
        end(after, signal.SIGTERM)
    volume = remembered_volume()
    kept = volume == (USER_VOLUME, USER_VOLUME)
    lost += not kept
    print(f"trial {trial:2}: {count} instances ended by "
          f"{', '.join(s.name for s in ends)}{' and one more start' if killed else ''}: "
          f"the mixer remembers {volume[0]} %, {volume[1]} %", flush=True)
    if not kept:
        remember_volume(USER_VOLUME)  # the next trial starts from the user's volume again
checks.true(f"the user's volume is back after every trial (lost in {lost} of {TRIALS})",
            lost == 0)
checks.finish()
