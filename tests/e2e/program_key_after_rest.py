#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The first key after the program starts, and the first after a rest, answer as quickly as
any other. The first press after the start must come within START_LIMIT_MS of the awake
median (measured 2 to 5 ms behind it on PulseAudio, 4 to 8 ms on PipeWire); ten presses after it on an awake stream give the awake figure (key event at the X
server to half amplitude at the sink, median and spread); then, after each rest (seconds, 36 by default; the stream rests after
30 s without a tone), the first press must sound as one unbroken tone, key its dot, and
come within LIMIT_MS of the awake presses (of the slowest: one press lands anywhere in a
PipeWire graph cycle, some 5 ms). The median over all rests is printed beside the awake
median. During the last seconds of each rest the program must cost no CPU and none of its
threads may wake (a timer that wakes it every second or two costs the server and the
device's sleep as much as the program).
Usage: program_key_after_rest.py QUIVEL [REST...] [--report] (--report checks nothing
about the latencies)"""
import os
import statistics
import sys
import tempfile
import time

from program import KEY_FIELD, MORSE_FIELD, Keyboard, Program
from recording import Checks, Recorder, analyze, retry

args = [a for a in sys.argv[1:] if not a.startswith("--")]
report = "--report" in sys.argv
quivel = args[0]
RESTS = [float(a) for a in args[1:]] or [36.0]
LIMIT_MS = 2.0
START_LIMIT_MS = 10.0
# The program's promise: no CPU this long after the last tone (30 s, or what the test set
# through QUIVEL_REST_AFTER_MS so as not to wait the whole rest).
IDLE_AFTER = float(os.environ.get("QUIVEL_REST_AFTER_MS", 30000)) / 1000


def cpu_ticks(pid):
    """The program's CPU time so far, in the kernel's whole ticks (compared as integers: a
    tick's seconds in floating point can differ from zero by a rounding error)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wakeups(pid):
    """How often the program's threads have been switched to, all together."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                total += sum(int(line.split()[1]) for line in f
                             if line.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")))
        except FileNotFoundError:  # a thread that has just ended
            pass
    return total


def presses(keyboard, recorder_path, count):
    """Presses of 100 ms, 300 ms apart, recorded; the latency of each (ms) and its tones."""
    keys = []
    with Recorder(recorder_path) as recorder:
        for _ in range(count):
            pressed = keyboard.press("a")
            time.sleep(0.1)
            keyboard.release("a")
            keys.append(pressed)
            time.sleep(0.3)
    result = analyze(recorder_path, 800)
    tones = result["tones"]
    latencies = [(recorder.clock_time(t["start"]) - p) * 1000 for t, p in zip(tones, keys)]
    return latencies, tones, result["steps"]


def attempt():
    checks = Checks()
    with tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program:
        keyboard = Keyboard()
        program.click(KEY_FIELD)
        program.key("Delete")
        series, tones, _ = presses(keyboard, os.path.join(tmp, "awake.raw"), 11)
        # A press heard as two is a fault of its own, which program_key.py tells; here it
        # spoils the awake figure, so the attempt is made again.
        checks.true(f"eleven presses after the start, eleven tones (got {len(tones)})",
                    len(tones) == 11)
        if len(tones) != 11:
            return checks
        started, awake = series[0], series[1:]
        awake_ms = statistics.median(awake)
        print(f"awake: key to tone {awake_ms:.1f} ms (median of 10; "
              f"{min(awake):.1f} to {max(awake):.1f})")
        print(f"first key after the start: key to tone {started:.1f} ms")
        if not report:
            checks.true(f"the first key after the start within {START_LIMIT_MS} ms of the awake "
                        f"median ({started:.1f} ms; awake {awake_ms:.1f} ms)",
                        started <= awake_ms + START_LIMIT_MS)
        rested = []
        for rest in RESTS:
            program.key("Delete")  # empties the fields: the rest's press keys one dot
            rested_from = time.monotonic()
            time.sleep(max(0.0, min(IDLE_AFTER + 1, rest - 5)))
            cpu_before, idle_from = cpu_ticks(program.proc.pid), time.monotonic()
            woken_before = wakeups(program.proc.pid)
            time.sleep(max(0.0, rest - 0.5 - (time.monotonic() - rested_from)))
            idle_cpu = (cpu_ticks(program.proc.pid) - cpu_before) / os.sysconf("SC_CLK_TCK")
            woken = wakeups(program.proc.pid) - woken_before
            idle_span = time.monotonic() - idle_from
            # The recorder takes half a second to start: that is the rest's last half second.
            first, tones, steps = presses(keyboard, os.path.join(tmp, f"rest{rest:.0f}.raw"), 1)
            print(f"after {rest:.0f} s: key to tone {first[0] if first else float('nan'):.1f} ms; "
                  f"{idle_cpu * 1000:.0f} ms of CPU and {woken} wake-ups in the rest's last "
                  f"{idle_span:.1f} s")
            checks.true(f"after {rest:.0f} s: one unbroken tone (got {len(tones)}, {steps} steps)",
                        len(tones) == 1 and steps == 0)
            checks.logic(f"after {rest:.0f} s: the press keyed a dot",
                         program.field_text(MORSE_FIELD).strip() == ".")
            if rest - IDLE_AFTER >= 4:
                checks.true(f"after {rest:.0f} s: no CPU at rest ({idle_cpu * 1000:.0f} ms in "
                            f"{idle_span:.1f} s)", idle_cpu == 0)
                checks.true(f"after {rest:.0f} s: no thread woken at rest ({woken} wake-ups in "
                            f"{idle_span:.1f} s)", woken == 0)
            if first:
                rested.append(first[0])
            if first and not report:
                checks.true(f"after {rest:.0f} s: the first key within {LIMIT_MS} ms of the awake "
                            f"presses ({first[0]:.1f} ms; awake at most {max(awake):.1f} ms)",
                            first[0] <= max(awake) + LIMIT_MS)
        if rested:
            print(f"first key after a rest: median {statistics.median(rested):.1f} ms over "
                  f"{len(rested)} rests; awake: median {awake_ms:.1f} ms")
        checks.logic("ends cleanly", program.terminate() == 0)
    return checks


retry(attempt)
