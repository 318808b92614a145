#!/usr/bin/env python3
"""Finds the tones in a raw recording (signed 16-bit, mono) and prints them as JSON.

Each tone: start and end in milliseconds, measured where its envelope crosses half of the
steady amplitude, and the frequency from its zero crossings. The envelope is the RMS over
one period of the tone, centred, so rising and falling edges are measured alike.
"""
import array
import json
import math
import sys


def tones(samples, rate, frequency):
    window = max(2, round(rate / frequency))
    squares = [0.0]
    for s in samples:
        squares.append(squares[-1] + float(s) * s)
    half = window // 2
    envelope = []
    for i in range(len(samples)):
        a, b = max(0, i - half), min(len(samples), i - half + window)
        envelope.append(math.sqrt(2.0 * (squares[b] - squares[a]) / max(1, b - a)))
    peak = max(envelope) if envelope else 0
    if peak < 1000:
        return [], 0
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
    return found, amplitude


def main():
    path, rate, frequency = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    data = array.array("h")
    with open(path, "rb") as f:
        data.frombytes(f.read())
    found, amplitude = tones(data, rate, frequency)
    steps = 0  # a click: a jump between neighbouring samples far beyond what the tone makes
    limit = 2.5 * amplitude * math.sin(math.pi * frequency / rate) + 200
    for i in range(1, len(data)):
        if abs(data[i] - data[i - 1]) > limit:
            steps += 1
    print(json.dumps({"tones": found, "amplitude": amplitude, "steps": steps}))


if __name__ == "__main__":
    main()
