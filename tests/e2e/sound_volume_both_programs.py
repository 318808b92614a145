#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Both programs, QUIVEL and QUIVEL Curso, never leave the user's volume for them changed,
however briefly they run and however they end, on a busy machine. TRIALS times: the two
start together in random order, run 1 to 1.5 s (long enough to read and raise the volume,
short enough that a busy server answers some of it late), and end together in random order
by random signals (SIGTERM, SIGINT, SIGHUP, SIGKILL). The programs run without
XDG_RUNTIME_DIR, so their records go to ~/.local/state/quivel, where an empty record (one
a crash left unwritten) waits at the start. After a trial in which a program was killed,
that program starts once more on an idle machine and ends cleanly (as the README says a
killed program's volume comes back); then the mixer must give each program the user's 40 %,
however the programs ended (a termination signal before a program has set up its sound
ends it at once, as nothing is raised yet). In every other trial the sound server stands
still (SIGSTOP) for 0.3 to 1.2 s as the signals come, so that it answers the programs' last
requests after they stopped waiting.
Busy processes (QUIVEL_TEST_BUSY, 4 by default) spin during the runs and are paused while
the mixer is read.
Usage: sound_volume_both_programs.py QUIVEL QUIVEL_CURSO [TRIALS] (a line per trial)"""
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

from mixer import remember_volume, remembered_volume
from recording import Checks, server_pid

programs = {"QUIVEL": sys.argv[1], "QUIVEL Curso": sys.argv[2]}
TRIALS = int(sys.argv[3]) if len(sys.argv) > 3 else 4
USER_VOLUME = 40  # percent
SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGKILL]
BUSY = int(os.environ.get("QUIVEL_TEST_BUSY", "4"))
rng = random.Random(int(os.environ.get("QUIVEL_TEST_SEED", "11")))
server = server_pid()
locale = os.environ.get("QUIVEL_TEST_LOCALE", "C")
env = dict(os.environ, LANG=locale, LC_ALL=locale)
env.pop("XDG_RUNTIME_DIR")
state = os.path.join(os.environ["HOME"], ".local", "state", "quivel")
records = [os.path.join(state, f"org.quivel.{n}.volume") for n in ("Quivel", "Curso")]
logs = tempfile.mkdtemp()


def leave_empty_records():
    os.makedirs(state, mode=0o700, exist_ok=True)
    for path in records:
        if not os.path.exists(path):
            os.close(os.open(path, os.O_WRONLY | os.O_CREAT, 0o600))


def start(name, tag):
    log = open(os.path.join(logs, f"{tag}.log"), "w+")
    return subprocess.Popen([programs[name]], env=env, stdout=subprocess.DEVNULL, stderr=log,
                            cwd=logs), log


def end(proc, sig):
    """Sends `sig` (if any) and waits for the end: the exit code, or -signal."""
    if sig is not None:
        proc.send_signal(sig)
    try:
        return proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        return proc.wait()


def said(log):
    """What the program said about the sound server, in short."""
    log.seek(0)
    text = log.read()
    return "".join(mark for mark, line in (("S", "does not answer"), ("B", "sound is back"))
                   if line in text)


busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(BUSY)]


def load(on):
    for p in busy:
        p.send_signal(signal.SIGCONT if on else signal.SIGSTOP)


checks = Checks()
lost = 0
try:
    load(False)
    for name in programs:
        remember_volume(USER_VOLUME, name)
    for trial in range(TRIALS):
        leave_empty_records()
        load(True)
        order = list(programs)
        rng.shuffle(order)
        running = {}
        for name in order:
            running[name] = start(name, f"{trial}-{name}")
            time.sleep(rng.uniform(0.0, 0.1))
        time.sleep(rng.uniform(1.0, 1.5))
        rng.shuffle(order)
        ends = {name: rng.choice(SIGNALS) for name in order}
        # In every other trial the server stands still as the programs end (as a busy one
        # may, for longer than the programs wait): its answers come after they gave up.
        stall = rng.uniform(0.3, 1.2) if trial % 2 else 0.0
        if stall:
            os.kill(server, signal.SIGSTOP)
        try:
            for name in order:
                running[name][0].send_signal(ends[name])
                time.sleep(rng.uniform(0.0, 0.1))
            time.sleep(stall)
        finally:
            if stall:
                os.kill(server, signal.SIGCONT)
        codes = {name: end(running[name][0], None) for name in order}
        load(False)
        notes = []
        for name in order:
            proc, log = running[name]
            # A termination signal that comes before the program has set up its sound
            # ends it at once (exit -signal), with nothing raised yet: the volume is what
            # tells whether the end was handled.
            if ends[name] == signal.SIGKILL:
                again, _ = start(name, f"{trial}-{name}-again")
                time.sleep(2.0)
                checks.logic(f"trial {trial}: {name} started again ends cleanly",
                             end(again, signal.SIGTERM) == 0)
            volume = remembered_volume(name)
            kept = volume == (USER_VOLUME, USER_VOLUME)
            lost += not kept
            notes.append(f"{name} {ends[name].name} (exit {codes[name]}) [{said(log)}] "
                         f"{volume[0]} %{'' if kept else ' LOST'}")
            if not kept:
                remember_volume(USER_VOLUME, name)  # the next trial starts from it again
        print(f"trial {trial:2} (server still {stall:.1f} s at the end): " + "; ".join(notes),
              flush=True)
finally:
    for p in busy:
        p.kill()
        p.wait()
checks.true(f"the user's volume is back for both programs after every trial "
            f"(lost {lost} of {2 * TRIALS})", lost == 0)
checks.finish()
