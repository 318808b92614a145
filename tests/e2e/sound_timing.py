#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Real sound through a private PulseAudio server, with every CPU kept busy: frequency, tone
and gap lengths at half amplitude against the nominal rhythm (the probe's sleeps keep a
schedule, and the service places each start and stop on it), no clicks, silence after Stop.
Usage: sound_timing.py TONE_PROBE [--report] [--probe-option=OPTION...]
(probe options choose the image's format, see tone_probe)
With --report it plays 50 tones each of 20 and 100 ms and prints the start and stop
latencies and the length errors (minimum, median, maximum) instead of checking each tone."""
import os
import subprocess
import sys
import tempfile

from recording import BusyCPUs, Checks, Recorder, analyze, check_rhythm, errors_summary, retry

probe = sys.argv[1]
report = "--report" in sys.argv
probe_options = [a.split("=", 1)[1] for a in sys.argv if a.startswith("--probe-option=")]
# The 2.5 s tone runs the 1 s image round its loop twice: no gap or step where it wraps.
pattern = ["20:20", "100:100"] * 50 if report else ["2500:100"] + ["20:100", "300:100", "100:300"] * 3
wanted = [(int(p.split(":")[0]), int(p.split(":")[1])) for p in pattern]


def attempt():
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "rec.raw")
        with BusyCPUs(), Recorder(path) as recorder:
            out = subprocess.run([probe, *probe_options, "800", *pattern], check=True, stdout=subprocess.PIPE,
                                 text=True)
        result = analyze(path, 800)
    lines = out.stdout.split("\n")
    # Per tone, on the monotonic clock: Play called and returned, Stop called and returned.
    calls = [[float(v) for v in line.split()] for line in lines[1:] if line.strip()]

    checks = Checks()
    checks.true("the probe reached the sound server", lines[0].startswith("ready"))
    state = lines[0].split()
    print(f"the thread that feeds the server: {state[1]}; the calling thread raised: {state[2]}")
    if os.geteuid() == 0 and "--normal-priority" not in probe_options:
        # The kernel lets root schedule a thread in real time and raise one: both must ask.
        checks.logic("the feed thread runs in real time", state[1] == "realtime")
        checks.logic("the calling thread is raised by the kernel", state[2] == "kernel")
    tones = result["tones"]
    checks.true(f"{len(wanted)} tones heard (got {len(tones)})", len(tones) == len(wanted))
    checks.true(f"no step in the signal (ramps at start and stop; {result['steps']} steps)",
                result["steps"] == 0)
    checks.true(f"silence between the tones and after the last Stop "
                f"(loudest {result['residual']:.4f} of the tone)", result["residual"] < 0.01)
    tone_errors, gap_errors, start_latency, stop_latency = {}, {}, [], []
    # The same errors against what the caller really waited (its sleeps run over a little):
    # from Play's return to Stop's call, and from Stop's call to the next Play's return.
    tone_vs_calls, gap_vs_calls, play_time = [], [], []
    for i, (t, (length, gap), call) in enumerate(zip(tones, wanted, calls)):
        play_called, play_returned, stop_called = call[:3]
        tone_errors.setdefault(length, []).append(t["length"] - length)
        tone_vs_calls.append(t["length"] - (stop_called - play_returned) * 1000)
        play_time.append((play_returned - play_called) * 1000)
        start_latency.append((recorder.clock_time(t["start"]) - play_returned) * 1000)
        stop_latency.append((recorder.clock_time(t["end"]) - stop_called) * 1000)
        if not report:
            checks.near(f"tone {i} frequency", t.get("frequency", 0), 800, 2)
        if i + 1 < min(len(tones), len(calls)):
            measured_gap = tones[i + 1]["start"] - t["end"]
            gap_errors.setdefault(gap, []).append(measured_gap - gap)
            gap_vs_calls.append(measured_gap - (calls[i + 1][1] - stop_called) * 1000)
    if not report:
        check_rhythm(checks, tones, wanted)
    for length, errors in sorted(tone_errors.items()):
        print(f"tone {length} ms ({len(errors)}): error {errors_summary(errors)}")
    for gap, errors in sorted(gap_errors.items()):
        print(f"gap {gap} ms ({len(errors)}): error {errors_summary(errors)}")
    if tones:
        print(f"tone against the calls: error {errors_summary(tone_vs_calls)}")
        print(f"gap against the calls: error {errors_summary(gap_vs_calls)}")
        print(f"time spent in Play: {errors_summary(play_time)}")
        print(f"start latency, Play returned to half amplitude at the sink: "
              f"{errors_summary(start_latency)}")
        print(f"stop latency, Stop called to half amplitude at the sink: "
              f"{errors_summary(stop_latency)}")
    sink = subprocess.run(["pactl", "list", "sinks"], capture_output=True, text=True).stdout
    print("sink:", " ".join(l.strip() for l in sink.splitlines() if "Latency" in l))
    return checks


if report:
    attempt().finish()
else:
    retry(attempt)
