#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""quivel-curso --exportar under band conditions, measured from the files as a listener's
receiver would: the tone stands 6 and 15 dB (within 1 dB) over the noise heard through a
500 Hz filter centred on it; fading changes the tone's strength by 10 to 20 dB, slowly;
and the learner's tones keep the clean file's timing under everything at once.
Usage: curso_export_conditions.py QUIVEL_CURSO"""
import subprocess
import sys
import tempfile

import numpy
import soundfile

from recording import Checks

curso = sys.argv[1]
RATE = 48000
HZ = 700
TEXT = "CQ CQ DE PY2ABC PY2ABC K PARIS QRL TU 73 5NN KM DE CT1XY"


def export(path, *options, text=TEXT, effective=10):
    run = subprocess.run([curso, "--exportar", path, "--ppm", "20", "--ppm-efetivo",
                          str(effective), "--hz", str(HZ), *options, text], capture_output=True,
                         check=False)
    if run.returncode != 0:
        sys.exit(f"export {options} failed: {run.stderr.decode()}")
    samples, rate = soundfile.read(path, dtype="float64")
    assert rate == RATE
    return samples


def runs(mask):
    """(start, stop, value) of each run of equal values."""
    edges = numpy.flatnonzero(numpy.diff(mask.astype(numpy.int8))) + 1
    bounds = [0, *edges.tolist(), len(mask)]
    return [(a, b, bool(mask[a])) for a, b in zip(bounds, bounds[1:])]


def key_down(clean):
    """Where the clean file's tone sounds: its envelope over half its amplitude."""
    window = 2 * RATE // HZ
    padded = numpy.pad(numpy.abs(clean), (window // 2, window - window // 2 - 1))
    envelope = numpy.lib.stride_tricks.sliding_window_view(padded, window).max(axis=1)
    return envelope > envelope.max() / 2


def in_band(samples, centre, width=500):
    spectrum = numpy.fft.rfft(samples)
    f = numpy.fft.rfftfreq(len(samples), 1 / RATE)
    spectrum[numpy.abs(f - centre) > width / 2] = 0
    return numpy.fft.irfft(spectrum, len(samples))


def interiors(down, guard):
    """Masks of the key-down and key-up frames at least `guard` frames from any edge."""
    inside_down = numpy.zeros(len(down), bool)
    inside_up = numpy.zeros(len(down), bool)
    for a, b, value in runs(down):
        if b - a > 2 * guard:
            (inside_down if value else inside_up)[a + guard:b - guard] = True
    return inside_down, inside_up


checks = Checks()
with tempfile.TemporaryDirectory() as tmp:
    clean = export(f"{tmp}/limpo.wav")
    down = key_down(clean)
    on, off = interiors(down, RATE // 50)  # 20 ms: the filter's ringing and the ramps
    for db in (6, 15):
        noisy = export(f"{tmp}/ruido{db}.wav", "--ruido", str(db), "--semente", str(db))
        band = in_band(noisy, HZ)
        p_on, p_off = numpy.mean(band[on] ** 2), numpy.mean(band[off] ** 2)
        measured = 10 * numpy.log10((p_on - p_off) / p_off)
        checks.near(f"--ruido {db}: the tone over the noise in 500 Hz, dB", measured, db, 1.0)
        # Receiver noise, not hiss: most of it within the CW filter's band.
        share = numpy.mean(band[off] ** 2) / numpy.mean(noisy[off] ** 2)
        checks.logic(f"--ruido {db}: {share:.0%} of the noise within 500 Hz (white: 6%)",
                     share > 0.6)

    # Fading: a minute of dashes, each one's strength.
    dashes = "T" * 170
    clean = export(f"{tmp}/traços.wav", text=dashes, effective=20)
    faded = export(f"{tmp}/qsb.wav", "--desvanecimento", "--semente", "3", text=dashes,
                   effective=20)
    levels = [20 * numpy.log10(numpy.abs(faded[a:b]).max())
              for a, b, value in runs(key_down(clean)) if value]
    depth = max(levels) - min(levels)
    checks.logic(f"--desvanecimento: {len(levels)} dashes, depth {depth:.1f} dB in 10..20.5",
                 len(levels) == 170 and 10 <= depth <= 20.5)
    fades, high = 0, True
    for level in levels:
        if high and level < max(levels) - 7:
            fades, high = fades + 1, False
        if level > max(levels) - 3:
            high = True
    seconds = len(faded) / RATE
    checks.logic(f"--desvanecimento: {fades} fades in {seconds:.0f} s (0.1 to 1 Hz)",
                 0.1 * seconds <= fades <= seconds)
    loud = numpy.abs(clean) > 0.05
    checks.logic("--desvanecimento: every tone on the clean file's frames, in its phase",
                 not numpy.any(faded[clean == 0]) and
                 numpy.array_equal(numpy.sign(faded[loud]), numpy.sign(clean[loud])))

    # Everything at once: the clean file's length, and each of the learner's tones there in
    # its place: the file, narrowed to 60 Hz around the tone, holds as much of the clean
    # tone in every element (its projection on it) as in the others.
    everything = export(f"{tmp}/tudo.wav", "--ruido", "20", "--qrm", "3", "--qrn",
                        "--semente", "9")
    clean = export(f"{tmp}/limpo2.wav")
    checks.logic("everything on: the clean file's length", len(everything) == len(clean))
    narrow = in_band(everything, HZ, 60)
    on, _ = interiors(key_down(clean), RATE // 100)
    shares = [numpy.dot(narrow[a:b], clean[a:b]) / numpy.dot(clean[a:b], clean[a:b])
              for a, b, value in runs(on) if value]
    middle = numpy.median(shares)
    checks.logic(f"everything on: each of {len(shares)} tones there, {min(shares) / middle:.2f} "
                 "of the middle one's strength at the least", min(shares) > 0.5 * middle)
checks.finish()
