#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Finds the tones in a raw recording (signed 16-bit, mono) and prints them as JSON.

Each tone: start and end in milliseconds, measured where its envelope crosses half of the
steady amplitude, and the frequency from its zero crossings. The envelope is the amplitude
at the tone's frequency over one period, centred, so rising and falling edges are measured
alike.
"""
import array
import json
import math
import sys


def moving_average(values, window):
    """Mean over `window` values, centred (the first and last values over what there is)."""
    sums = [0.0]
    for v in values:
        sums.append(sums[-1] + v)
    half, n = window // 2, len(values)
    out = []
    for i in range(n):
        a, b = max(0, i - half), min(n, i - half + window)
        out.append((sums[b] - sums[a]) / max(1, b - a))
    return out


def tones(samples, rate, frequency):
    window = max(2, round(rate / frequency))
    # Quadrature demodulation at the tone's frequency, smoothed by two moving averages of
    # one period each: a filter with a double zero at twice the frequency, so the envelope
    # is the amplitude itself without ripple, and a ramp that is symmetric about its midpoint
    # crosses half amplitude at that midpoint.
    step = 2 * math.pi * frequency / rate
    in_phase = [s * math.cos(step * k) for k, s in enumerate(samples)]
    quadrature = [s * math.sin(step * k) for k, s in enumerate(samples)]
    for _ in range(2):
        in_phase = moving_average(in_phase, window)
        quadrature = moving_average(quadrature, window)
    envelope = [2.0 * math.hypot(i, q) for i, q in zip(in_phase, quadrature)]
    peak = max(envelope) if envelope else 0
    if peak < 1000:
        return [], 0, 0.0
    loud = sorted(e for e in envelope if e > 0.8 * peak)
    amplitude = loud[len(loud) // 2]
    threshold = amplitude / 2
    found = []
    inside = False
    start = 0.0
    for i in range(1, len(envelope)):
        before, now = envelope[i - 1], envelope[i]
        if not inside and before < threshold <= now:
            start = (i - 1 + (threshold - before) / (now - before)) / rate * 1000
            inside = True
        elif inside and before >= threshold > now:
            end = (i - 1 + (before - threshold) / (before - now)) / rate * 1000
            found.append({"start": start, "end": end, "length": end - start})
            inside = False
    for t in found:  # frequency from zero crossings in the middle of each tone
        a = int((t["start"] + 2) * rate / 1000)
        b = int((t["end"] - 2) * rate / 1000)
        crossings = [k for k in range(a + 1, b) if (samples[k - 1] < 0) != (samples[k] < 0)]
        if len(crossings) >= 3:
            t["frequency"] = (len(crossings) - 1) / 2 / ((crossings[-1] - crossings[0]) / rate)
    # What sounds outside the tones and their ramps: nothing may, after a stop above all.
    inside = [False] * len(envelope)
    for t in found:
        a = max(0, int((t["start"] - 5) * rate / 1000))
        b = min(len(envelope), int((t["end"] + 5) * rate / 1000))
        inside[a:b] = [True] * (b - a)
    residual = max((e for e, i in zip(envelope, inside) if not i), default=0.0)
    return found, amplitude, residual / amplitude


def main():
    path, rate, frequency = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    data = array.array("h")
    with open(path, "rb") as f:
        data.frombytes(f.read())
    found, amplitude, residual = tones(data, rate, frequency)
    steps = 0  # a click: a jump between neighbouring samples far beyond what the tone makes
    limit = 2.5 * amplitude * math.sin(math.pi * frequency / rate) + 200
    for i in range(1, len(data)):
        if abs(data[i] - data[i - 1]) > limit:
            steps += 1
    print(json.dumps({"tones": found, "amplitude": amplitude, "residual": residual,
                      "steps": steps}))


if __name__ == "__main__":
    main()
