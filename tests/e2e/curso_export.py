#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""quivel-curso --exportar: the file is 16-bit mono PCM at 48 kHz, and each tone and gap,
measured at half amplitude, is as long as the speed and the Farnsworth spacing make it, to
the frame, with no click. Usage: curso_export.py QUIVEL_CURSO"""
import os
import subprocess
import sys
import tempfile
import wave

from recording import MORSE_CODE, Checks, analyze

curso = sys.argv[1]
RATE = 48000
FRAME_MS = 1000 / RATE
CODES = {**MORSE_CODE, "5": ".....", "=": "_..._", "/": "_.._."}


def expected(text, c, s):
    """(tone, gap after it) in ms, from the PARIS standard and the ARRL's Farnsworth
    formula, worked out here on their own."""
    dot = 1200 / c
    if s >= c:
        char_gap, word_gap = 3 * dot, 7 * dot
    else:
        ta = (60 * c - 37.2 * s) / (c * s) * 1000
        char_gap, word_gap = 3 * ta / 19, 7 * ta / 19
    rhythm = []
    for word in text.split():
        if rhythm:
            rhythm[-1][1] = word_gap
        for i, letter in enumerate(word):
            if i:
                rhythm[-1][1] = char_gap
            for symbol in CODES[letter]:
                rhythm.append([dot if symbol == "." else 3 * dot, dot])
    return rhythm


checks = Checks()
with tempfile.TemporaryDirectory() as tmp:
    for c, s, hz, text in [(20, 20, 700, "PARIS"), (20, 10, 600, "PARIS PARIS"),
                           (13, 13, 750, "K5=/"), (30, 12, 1000, "KM KM")]:
        path = os.path.join(tmp, f"{c}-{s}.wav")
        subprocess.run([curso, "--exportar", path, "--ppm", str(c), "--ppm-efetivo", str(s),
                        "--hz", str(hz), *text.split()], check=True)
        with wave.open(path) as w:
            checks.logic(f"{c}/{s} wpm: 48 kHz, mono, 16 bits",
                         (w.getframerate(), w.getnchannels(), w.getsampwidth()) == (RATE, 1, 2))
            raw = os.path.join(tmp, "samples.raw")
            with open(raw, "wb") as f:
                f.write(w.readframes(w.getnframes()))
        result = analyze(raw, hz, RATE)
        tones, want = result["tones"], expected(text, c, s)
        checks.logic(f"{text} at {c}/{s} wpm: {len(want)} tones (got {len(tones)})",
                     len(tones) == len(want))
        checks.logic(f"{text} at {c}/{s} wpm: no click ({result['steps']})", result["steps"] == 0)
        # Where a tone lies in the file is measured to within a frame or two (the envelope's
        # window is centred to a frame); how long it lasts, to the frame.
        checks.near(f"{text}: first tone 250 ms in", tones[0]["start"], 250, 2 * FRAME_MS)
        for i, (t, (length, gap)) in enumerate(zip(tones, want)):
            checks.near(f"{text} at {c}/{s} wpm: tone {i}", t["length"], length, FRAME_MS)
            if i + 1 < len(tones):
                checks.near(f"{text} at {c}/{s} wpm: gap after tone {i}",
                            tones[i + 1]["start"] - t["end"], gap, FRAME_MS)
checks.finish()
