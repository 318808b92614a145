#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""QUIVEL Curso's pile-up as a learner meets it: several stations call at once through the
noise, each at its own pitch. The first call is recorded at the private server's sink and
decoded here by pitch alone: the strongest pitches of the recording are found, each is
band-passed and its tones read as Morse. The call decoded from the strongest station is
typed and sent with Enter; the pile-up, stopped, counts it right, says so to a screen
reader and keeps the round in the history.
Usage: curso_pileup.py QUIVEL_CURSO"""
import os
import re
import sys
import tempfile
import time

import numpy as np

import accessible
from program import Program
from recording import RATE, Checks, Recorder

curso = sys.argv[1]
STATIONS = 3  # the pile-up's stations, as the window starts
PITCH = 700
SPREAD = 450  # Hz either side of PITCH where callers may be (the course's 400 and a margin)
SECONDS = 9  # recorded after the pile-up starts: every caller's first call
# The international code, written here apart from the program's own table.
CODE = {
    "A": ".-", "B": "-...", "C": "-.-.", "D": "-..", "E": ".", "F": "..-.", "G": "--.",
    "H": "....", "I": "..", "J": ".---", "K": "-.-", "L": ".-..", "M": "--", "N": "-.",
    "O": "---", "P": ".--.", "Q": "--.-", "R": ".-.", "S": "...", "T": "-", "U": "..-",
    "V": "...-", "W": ".--", "X": "-..-", "Y": "-.--", "Z": "--..",
    "0": "-----", "1": ".----", "2": "..---", "3": "...--", "4": "....-", "5": ".....",
    "6": "-....", "7": "--...", "8": "---..", "9": "----.", "/": "-..-.",
}
LETTER = {code: letter for letter, code in CODE.items()}
CALL_SIGN = re.compile(r"^([A-Z0-9]{1,3}/)?[A-Z0-9]{1,2}[0-9][A-Z]{1,3}(/(P|M|MM))?$")
DECIMATE = 8  # 96 kHz to 12 kHz: room enough for the callers' pitches


def box(values, length):
    kernel = np.ones(length) / length
    return np.convolve(values, kernel, mode="same")


def find_pitches(x, rate, count):
    """The `count` strongest pitches near PITCH, each at least 45 Hz from the others."""
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    freqs = np.fft.rfftfreq(len(x), 1 / rate)
    smooth = box(spectrum, max(1, int(8 / (freqs[1] - freqs[0]))))
    band = (freqs > PITCH - SPREAD) & (freqs < PITCH + SPREAD)
    chosen = []
    order = np.argsort(smooth * band)[::-1]
    for i in order:
        if not band[i] or len(chosen) == count:
            break
        if all(abs(freqs[i] - f) > 45 for f, _ in chosen):
            chosen.append((float(freqs[i]), float(smooth[i])))
    return chosen


def envelope(x, rate, pitch):
    """The amplitude at `pitch`: quadrature demodulation through two 20 ms box filters,
    which let a caller 60 Hz away through 32 dB down."""
    t = np.arange(len(x)) / rate
    i, q = x * np.cos(2 * np.pi * pitch * t), x * np.sin(2 * np.pi * pitch * t)
    n = int(0.02 * rate)
    for _ in range(2):
        i, q = box(i, n), box(q, n)
    return 2 * np.hypot(i, q)


def tones_of(env, rate):
    """(start, end) in seconds where the envelope stands over half its steady level."""
    loud = env[env > 0.6 * env.max()]
    above = env > np.median(loud) / 2
    edges = np.flatnonzero(np.diff(above.astype(int)))
    if above[0]:
        edges = edges[1:]
    spans = [(a / rate, b / rate) for a, b in zip(edges[::2], edges[1::2])]
    merged = []
    for s in spans:  # a noise dip shorter than 8 ms is no gap
        if merged and s[0] - merged[-1][1] < 0.008:
            merged[-1] = (merged[-1][0], s[1])
        else:
            merged.append(s)
    return [s for s in merged if s[1] - s[0] > 0.015]


def first_word(tones, recorded):
    """The first word the tones spell, at the sender's own speed, or None when it runs to
    the end of the recording (cut)."""
    lengths = sorted(b - a for a, b in tones)
    if not lengths:
        return None
    dot = np.median([v for v in lengths if v < 1.6 * lengths[0]])
    word, code = "", ""
    for k, (a, b) in enumerate(tones):
        code += "." if b - a < 2 * dot else "-"
        gap = tones[k + 1][0] - b if k + 1 < len(tones) else recorded - b
        if gap > 2 * dot:
            word += LETTER.get(code, "#")
            code = ""
        if gap > 5 * dot:
            return word if k + 1 < len(tones) or gap > 0.3 else None
    return None


checks = Checks()
with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "data")
    os.makedirs(os.path.join(data, "quivel"))
    progress = os.path.join(data, "quivel", "curso.txt")
    with open(progress, "w") as f:
        f.write("QUIVEL Curso progress 2\nlesson 40\nwpm 26\neffective-wpm 26\n"
                f"frequency {PITCH}\nminutes 1\ncontent grupos\n")
    path = os.path.join(tmp, "pileup.raw")
    with Program(curso, tmp, title="^QUIVEL Curso$", name="QUIVEL Curso",
                 env={"XDG_DATA_HOME": data}) as program:
        with Recorder(path):
            program.key("alt+u")
            started = time.monotonic()
            time.sleep(SECONDS)
        samples = np.fromfile(path, dtype="<i2").astype(float)
        x = samples[: len(samples) // DECIMATE * DECIMATE].reshape(-1, DECIMATE).mean(axis=1)
        rate = RATE / DECIMATE
        heard = []
        for pitch, strength in find_pitches(x, rate, STATIONS):
            word = first_word(tones_of(envelope(x, rate, pitch), rate), len(x) / rate)
            print(f"{pitch:6.1f} Hz (strength {strength:.3g}): {word}")
            heard.append((pitch, strength, word))
        calls = [(s, w) for _, s, w in heard if w and CALL_SIGN.match(w)]
        checks.logic(f"{STATIONS} pitches were heard at once", len(heard) == STATIONS)
        checks.logic("stations at two pitches or more sent a call sign's shape",
                     len(calls) >= 2)
        if calls:
            answer = max(calls)[1]
            print(f"answering {answer} ({time.monotonic() - started:.1f} s after the start)")
            program.type(answer)
            program.key("Return")
            time.sleep(0.5)
            program.key("alt+u")  # the pile-up ends and is scored
            time.sleep(1)
            app = accessible.application("QUIVEL Curso")
            said = accessible.find_named(app, "Resultado da cópia").get_description()
            print("said:", said)
            checks.logic("a screen reader is told the verdict first",
                         said.startswith("Ótimo pile-up: 100 %"))
            checks.logic("the answer is counted right", "Certos: 1, errados: 0," in said)
        program.terminate()
    # The rounds are kept in the history beside the settings.
    with open(os.path.join(data, "quivel", "curso-rodadas.txt")) as f:
        rounds = [line for line in f if line.startswith("round ") and "content=pileup" in line]
    print("kept:", rounds)
    checks.logic("the pile-up is kept in the history with the call right",
                 len(rounds) == 1 and " right=1 " in rounds[0] and " wrong=0 " in rounds[0])
checks.finish()
