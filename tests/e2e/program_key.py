#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The key field of the real program under the private X server.

- A key held for 800 ms (with the X server's auto-repeat on) keys one dash and sounds one
  unbroken tone.
- With 8 busy processes, 30 holds of 60 to 600 ms: each sounds one unbroken tone, as long
  as the key was held (the median error within a millisecond; each error is printed), and
  as soon as on an idle machine: the window thread that receives the key runs at a high
  priority (median and worst within LOADED_LIMITS_MS of the key's event at the X server).
- 30 short presses: the time from each key event reaching the X server to the tone's start
  and end at the sink, and no step-up: the last presses answer as quickly as the first.
Usage: program_key.py QUIVEL [--report] (--report prints the latencies and checks nothing
about them)"""
import os
import random
import statistics
import sys
import tempfile
import time

from program import KEY_FIELD, MORSE_FIELD, TEXT_FIELD, Keyboard, Program
from recording import BusyCPUs, Checks, Recorder, analyze, errors_summary, retry

quivel = sys.argv[1]
report = "--report" in sys.argv
PRESSES = 30
LONG_HOLDS = 2
_rng = random.Random(7)
LOADED_HOLDS = [_rng.randint(60, 600) for _ in range(30)]
# A key's tone follows the finger: practitioners notice 10 ms of delay.
LATENCY_LIMIT_MS = 30
# A series may wander by a millisecond; a step up that stays is a fault.
STEP_LIMIT_MS = 3
# Key to tone with 8 busy processes, median and worst. PipeWire runs its graph in whole
# cycles and does not rewind, so a key waits for the next cycle there: its median (about
# 20 ms, as on an idle machine while the graph has not yet shortened its cycle) is printed,
# not checked.
LOADED_LIMITS_MS = (None, 40) if os.environ.get("QUIVEL_PIPEWIRE_PID") else (8, 25)


def attempt():
    checks = Checks()
    with tempfile.TemporaryDirectory() as tmp:
        def path(name):
            return os.path.join(tmp, f"{name}.raw")

        times = play(checks, tmp, path)
        long_holds = [analyze(path(f"hold{n}"), 800) for n in range(LONG_HOLDS)]
        loaded = analyze(path("loaded"), 800)
        presses = analyze(path("presses"), 800)

    for n, result in enumerate(long_holds):
        tones = result["tones"]
        checks.true(f"hold {n}: one unbroken tone while the key was held (got {len(tones)})",
                    len(tones) == 1)
        checks.true(f"hold {n}: no step in the signal ({result['steps']} steps)",
                    result["steps"] == 0)
        if len(tones) == 1:
            checks.near(f"hold {n}: the tone lasts as long as the hold (ms)",
                        tones[0]["length"], 800, 20)

    tones = loaded["tones"]
    checks.true(f"8 busy processes: {len(LOADED_HOLDS)} holds, as many unbroken tones "
                f"(got {len(tones)})", len(tones) == len(LOADED_HOLDS))
    # A busy machine delays the key's events on their way (X server, the program) by a few
    # milliseconds now and then, and the odd start lands in samples already played (a
    # step): reported, not checked. What a trainee must never hear is one hold as two
    # elements, and the lengths must not drift.
    print(f"8 busy processes: steps in the signal: {loaded['steps']} in {len(LOADED_HOLDS)} holds")
    if len(tones) == len(LOADED_HOLDS):
        errors = [t["length"] - (released - pressed) * 1000
                  for t, (pressed, released) in zip(tones, times["loaded"])]
        print(f"8 busy processes: tone length - hold length: {errors_summary(errors)}")
        checks.near("8 busy processes: median of tone length - hold length (ms)",
                    statistics.median(errors), 0, 1)
        recorder = times["loaded_recorder"]
        start = [(recorder.clock_time(t["start"]) - p) * 1000
                 for t, (p, _) in zip(tones, times["loaded"])]
        stop = [(recorder.clock_time(t["end"]) - r) * 1000
                for t, (_, r) in zip(tones, times["loaded"])]
        print(f"8 busy processes: key press to tone start: {errors_summary(start)}")
        print(f"8 busy processes: key release to silence: {errors_summary(stop)}")
        if not report:
            median_limit, worst_limit = LOADED_LIMITS_MS
            for what, series in (("press to start", start), ("release to silence", stop)):
                if median_limit is not None:
                    checks.true(f"8 busy processes: {what} median within {median_limit} ms "
                                f"({statistics.median(series):.1f})",
                                statistics.median(series) <= median_limit)
                checks.true(f"8 busy processes: {what} worst within {worst_limit} ms "
                            f"({max(series):.1f})", max(series) <= worst_limit)

    tones = presses["tones"]
    checks.true(f"{PRESSES} presses, {PRESSES} tones (got {len(tones)})", len(tones) == PRESSES)
    if len(tones) == PRESSES:
        recorder = times["recorder"]
        start = [(recorder.clock_time(t["start"]) - p) * 1000 for t, (p, _) in zip(tones, times["keys"])]
        stop = [(recorder.clock_time(t["end"]) - r) * 1000 for t, (_, r) in zip(tones, times["keys"])]
        print(f"key press to tone start (half amplitude at the sink): {errors_summary(start)}")
        print(f"key release to silence (half amplitude at the sink): {errors_summary(stop)}")
        print("press to start, in order:", " ".join(f"{v:.1f}" for v in start))
        if not report:
            checks.true(f"every tone starts within {LATENCY_LIMIT_MS} ms of its key press",
                        max(start) < LATENCY_LIMIT_MS)
            checks.true(f"every tone stops within {LATENCY_LIMIT_MS} ms of its key release",
                        max(stop) < LATENCY_LIMIT_MS)
            for what, series in (("press to start", start), ("release to silence", stop)):
                first, last = statistics.median(series[:10]), statistics.median(series[-10:])
                checks.true(f"{what}: the last presses as quick as the first (median "
                            f"{first:.1f} then {last:.1f} ms)", last - first <= STEP_LIMIT_MS)
    return checks


def check_priorities(checks, program):
    """The window thread (it receives the keys) at a high priority, the feed thread in real
    time, every other thread as it was started: at normal priority."""
    threads = program.threads()
    print("threads (id, name, policy, nice):", threads)
    if os.geteuid() != 0:
        return  # an ordinary user gets what the kernel or RealtimeKit allows, if anything
    window = [t for t in threads if t[0] == program.proc.pid]
    checks.logic("the window thread runs at nice -11", window and window[0][3] == -11)
    realtime = [t for t in threads if t[2] in (1, 2)]
    checks.logic("one thread runs in real time", len(realtime) == 1)
    others = [t for t in threads if t[0] != program.proc.pid and t not in realtime]
    checks.logic("every other thread at normal priority",
                 all(t[2] == 0 and t[3] == 0 for t in others))


def play(checks, tmp, path):
    """Keys long holds, holds under load and short presses, each recorded; returns when each
    key event reached the X server, and the presses' recorder."""
    with Program(quivel, tmp) as program:
        keyboard = Keyboard()
        check_priorities(checks, program)
        for n in range(LONG_HOLDS):
            program.click(KEY_FIELD)
            program.key("Delete")  # empties both fields
            with Recorder(path(f"hold{n}")):
                keyboard.press("a")
                time.sleep(0.8)
                keyboard.release("a")
            checks.logic(f"hold {n}: one dash keyed",
                         program.field_text(MORSE_FIELD).strip() == "_")
            checks.logic(f"hold {n}: translated to T",
                         program.field_text(TEXT_FIELD).strip() == "T")

        program.click(KEY_FIELD)
        loaded = []
        with BusyCPUs(), Recorder(path("loaded")) as loaded_recorder:
            for hold in LOADED_HOLDS:
                pressed = keyboard.press("a")
                time.sleep(hold / 1000)
                loaded.append((pressed, keyboard.release("a")))
                time.sleep(0.3)

        keys = []
        with Recorder(path("presses")) as recorder:
            for _ in range(PRESSES):
                pressed = keyboard.press("a")
                time.sleep(0.1)
                keys.append((pressed, keyboard.release("a")))
                time.sleep(0.3)
        checks.logic("ends cleanly on SIGTERM", program.terminate() == 0)
    return {"keys": keys, "loaded": loaded, "recorder": recorder,
            "loaded_recorder": loaded_recorder}


if report:
    attempt().finish()
else:
    retry(attempt)
