#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""An evening's practice on the real program, MINUTES long (60 by default): playbacks of
the Morse field, keying, training rounds, rests of 10 to 40 s, and the frequency changed
every few minutes. Every activity is recorded at the sink and its tones counted: a stuck
tone (one that never stops) or a lost one shows as a wrong count. Once a minute the
program's descriptors, threads and resident memory are written down; after the first
minutes they must stay flat. The memory checked is the program's own (anonymous) memory:
libpulse's pool of memory shared with PulseAudio, where our samples travel, is printed
beside it but not checked. That pool has a fixed size, and its pages count as resident
once first written to: small writes against a 400 ms queue keep a couple of hundred of
its slots in turn, so on PulseAudio it grows by some ten megabytes over the first quarter
of an hour and then stays put. (PipeWire's server takes the samples inline.)

Run under the test harness, with the accessibility bus:
  scripts/with-private-servers.sh --a11y [--pipewire] /usr/bin/python3 bench/soak.py \\
      build/dev/app/quivel [MINUTES]"""
import os
import random
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from program import (ELEMENT_FIELD, FREQUENCY_FIELD, KEY_FIELD, TEXT_FIELD,  # noqa: E402
                     Keyboard, Program, visible_windows, xdotool)
from recording import Checks, Recorder, analyze  # noqa: E402

quivel = sys.argv[1]
MINUTES = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
SETTLED_MINUTES = min(5.0, MINUTES / 3)  # memory and descriptors are compared from here on
rng = random.Random(25)


def usage(pid):
    """Descriptors, threads, the program's own resident memory (MB), and the resident part
    of the memory it shares with the sound server (MB)."""
    with open(f"/proc/{pid}/status") as f:
        status = dict(line.split(":", 1) for line in f)
    return (len(os.listdir(f"/proc/{pid}/fd")), int(status["Threads"]),
            int(status["RssAnon"].split()[0]) / 1024,
            int(status["RssShmem"].split()[0]) / 1024)


checks = Checks()
samples = []  # (minute, descriptors, threads, own MB, shared MB)
faults = []
counts = {"playbacks": 0, "taps": 0, "training": 0, "rests": 0, "frequency changes": 0}
frequency = 800
with tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program:
    keyboard = Keyboard()
    program.click(ELEMENT_FIELD)
    program.key("ctrl+a")
    program.type("60")
    started = time.monotonic()
    next_sample = started
    next_frequency = started + 180
    n = 0
    while time.monotonic() - started < MINUTES * 60:
        now = time.monotonic()
        if now >= next_sample:
            samples.append(((now - started) / 60, *usage(program.proc.pid)))
            d, t, mb, shared = samples[-1][1:]
            print(f"minute {samples[-1][0]:5.1f}: {d} descriptors, {t} threads, {mb:.1f} MB "
                  f"own, {shared:.1f} MB shared with the server", flush=True)
            next_sample += 60
        if now >= next_frequency:
            frequency = 600 if frequency == 800 else 800
            program.click(FREQUENCY_FIELD)
            program.key("ctrl+a")
            program.type(str(frequency))
            counts["frequency changes"] += 1
            next_frequency += rng.uniform(120, 300)
        path = os.path.join(tmp, f"a{n}.raw")
        n += 1
        activity = rng.choice(["playback", "keying", "training", "rest"])
        if activity == "playback":
            letters = rng.randint(3, 8)
            program.click(TEXT_FIELD)
            program.key("ctrl+a")
            program.type("e" * letters)
            with Recorder(path):
                program.key("Return")
                time.sleep(letters * 0.3 + 0.3)
            got = len(analyze(path, frequency)["tones"])
            counts["playbacks"] += 1
            if got != letters:
                faults.append(f"playback of {letters} dots at {frequency} Hz: {got} tones")
        elif activity == "keying":
            taps = rng.randint(5, 15)
            program.click(KEY_FIELD)
            program.key("Delete")
            with Recorder(path):
                for _ in range(taps):
                    keyboard.press("a")
                    time.sleep(rng.uniform(0.05, 0.2))
                    keyboard.release("a")
                    time.sleep(rng.uniform(0.15, 0.4))
            got = len(analyze(path, frequency)["tones"])
            counts["taps"] += taps
            if got != taps:
                faults.append(f"{taps} key taps at {frequency} Hz: {got} tones")
        elif activity == "training":
            program.key("alt+t")
            time.sleep(1.0)
            dialogs = visible_windows("^Treinar$")
            if not dialogs:
                faults.append("the training window did not open")
                continue
            xdotool("windowfocus", "--sync", dialogs[0])
            for _ in range(rng.randint(2, 5)):
                program.type(rng.choice("aeimnost"))
                time.sleep(1.5)
            program.key("Escape")
            time.sleep(0.3)
            counts["training"] += 1
            xdotool("windowfocus", "--sync", program.window)
        else:
            time.sleep(rng.uniform(10, 40))
            counts["rests"] += 1
    checks.logic("the program still runs", program.proc.poll() is None)
    checks.true("ends cleanly", program.terminate() == 0)

print(", ".join(f"{v} {k}" for k, v in counts.items()))
for fault in faults:
    print("fault:", fault)
checks.true(f"no stuck or lost tone ({len(faults)} faults)", not faults)
settled = [s for s in samples if s[0] >= SETTLED_MINUTES] or samples[-1:]
first, last = settled[0], samples[-1]
checks.true(f"descriptors flat after minute {first[0]:.0f} ({first[1]} then {last[1]})",
            last[1] <= first[1])
checks.true(f"threads flat ({first[2]} then {last[2]})", last[2] <= first[2])
checks.true(f"own memory flat after minute {first[0]:.0f} ({first[3]:.1f} then "
            f"{last[3]:.1f} MB; shared with the server {samples[0][4]:.1f} at the start, "
            f"{first[4]:.1f} then {last[4]:.1f} MB)", last[3] <= first[3] + 2.0)
checks.finish()
