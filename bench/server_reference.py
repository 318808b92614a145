#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Whose is a break in the sound: the program's, or the sound server's?

Plays the rhythm of tests/e2e/sound_timing.py (a 2.5 s tone, then 20, 300 and 100 ms tones
three times) with 8 busy processes, RUNS times each way, interleaved: through the tone probe
(the program's sound service), and as a plain WAV file of the same tones played by paplay.
Counts the runs whose recording has a break (a tone split in two, a step, a wrong count).
Run under the harness, after scripts/test.sh:
  scripts/with-private-servers.sh --no-x [--pipewire] bench/server_reference.py [RUNS]"""
import math
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from recording import BusyCPUs, Recorder, analyze  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE = os.path.join(HERE, "..", "build", "dev", "tests", "e2e", "tone_probe")
PATTERN = ["2500:100"] + ["20:100", "300:100", "100:300"] * 3
RATE = 96000
RAMP = int(0.004 * RATE)


def rhythm_wav(path):
    """The pattern as a 16-bit mono WAV at 800 Hz, each edge a 4 ms raised cosine."""
    samples = [0] * int(0.5 * RATE)
    for pair in PATTERN:
        tone, gap = (int(v) for v in pair.split(":"))
        n = int(tone * RATE / 1000)
        for i in range(n + RAMP):
            k = i - RAMP // 2  # the ramp is centred on the edge
            gain = 1.0
            if i < RAMP:
                gain = 0.5 - 0.5 * math.cos(math.pi * i / RAMP)
            elif i >= n:
                gain = 0.5 + 0.5 * math.cos(math.pi * (i - n) / RAMP)
            samples.append(int(32000 * gain * math.sin(2 * math.pi * 800 * k / RATE)))
        samples.extend([0] * (int(gap * RATE / 1000) - RAMP))
    samples.extend([0] * int(0.3 * RATE))
    data = struct.pack(f"<{len(samples)}h", *samples)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt ")
        f.write(struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16))
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def broken(result):
    tones = result["tones"]
    return len(tones) != len(PATTERN) or result["steps"] != 0


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "rhythm.wav")
        rhythm_wav(wav)
        counts = {"probe": 0, "paplay": 0}
        for run in range(runs):
            for way in ("probe", "paplay"):
                path = os.path.join(tmp, f"{way}{run}.raw")
                command = [PROBE, "800", *PATTERN] if way == "probe" else ["paplay", wav]
                with BusyCPUs(), Recorder(path):
                    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
                result = analyze(path, 800)
                if broken(result):
                    counts[way] += 1
                print(f"run {run} {way}: {len(result['tones'])} tones, {result['steps']} steps"
                      f"{' BROKEN' if broken(result) else ''}", flush=True)
        for way, count in counts.items():
            print(f"{way}: {count} of {runs} runs broken")


main()
