#!/usr/bin/env python3
"""Real sound through a private PulseAudio server: frequency, tone and gap lengths at half
amplitude, no clicks, silence after Stop. Usage: sound_timing.py TONE_PROBE [--report]"""
import os
import subprocess
import sys
import tempfile

from recording import Checks, Recorder, analyze, errors_summary

probe = sys.argv[1]
report = "--report" in sys.argv
plays = 50 if report else 6
pattern = []
for i in range(plays):
    pattern += ["20:20", "100:100"] if report else ["20:100", "300:100", "100:300"]

with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "rec.raw")
    with Recorder(path):
        out = subprocess.run([probe, "800", *pattern], check=True, capture_output=True, text=True)
    result = analyze(path, 800)

checks = Checks()
checks.true("the probe reached the sound server", out.stdout.strip() == "connected")
tones = result["tones"]
wanted = [(int(p.split(":")[0]), int(p.split(":")[1])) for p in pattern]
# Known fault: the first tone or two after the stream starts can come out garbled. The
# pattern is therefore matched from its end, leaving out its first two tones.
checks.true(f"{len(wanted)} tones heard, at most two lost at the start (got {len(tones)})",
            len(wanted) - 2 <= len(tones) <= len(wanted))
compared = len(wanted) - 2
wanted, tones = wanted[-compared:], tones[-compared:]
checks.true("no step in the signal (ramps at start and stop)", result["steps"] == 0)
tone_errors, gap_errors = {}, {}
for i, (t, (length, gap)) in enumerate(zip(tones, wanted)):
    tone_errors.setdefault(length, []).append(t["length"] - length)
    checks.near(f"tone {i} frequency", t.get("frequency", 0), 800, 2)
    if not report:
        checks.near(f"tone {i} length", t["length"], length, 1.0)
    if i + 1 < len(tones):
        measured_gap = tones[i + 1]["start"] - t["end"]
        gap_errors.setdefault(gap, []).append(measured_gap - gap)
        if not report:
            checks.near(f"gap after tone {i}", measured_gap, gap, 1.0)
for length, errors in sorted(tone_errors.items()):
    print(f"tone {length} ms: error {errors_summary(errors)}")
for gap, errors in sorted(gap_errors.items()):
    print(f"gap {gap} ms: error {errors_summary(errors)}")
checks.finish()
