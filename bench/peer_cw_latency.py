#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The peer row beside Som in bench/key_latency.sh: unixcw's cw (from the distribution),
asked to send an E ten times, each timed from the line reaching cw's standard input to the
tone's half amplitude at the sink's monitor. cw sends what it reads as soon as it reads
it, as Som plays the field as soon as it is clicked.
Run under the harness with the system's Python."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from recording import Recorder, analyze, errors_summary  # noqa: E402

TRIES = 10

if not shutil.which("cw"):
    print("cw: not installed (apt-get install cw)")
    sys.exit(0)

with tempfile.TemporaryDirectory() as tmp:
    log = open(os.path.join(tmp, "cw.log"), "w")
    peer = subprocess.Popen(["cw", "-s", "pulseaudio", "-t", "800", "-w", "20"], stdin=subprocess.PIPE,
                            stdout=log, stderr=log)
    try:
        time.sleep(2)  # its sound system open
        path = os.path.join(tmp, "cw.raw")
        sent = []
        with Recorder(path) as recorder:
            for _ in range(TRIES):
                sent.append(time.monotonic())
                peer.stdin.write(b"e\n")
                peer.stdin.flush()
                time.sleep(1.0)
        tones = analyze(path, 800)["tones"]
        latencies = []
        for at in sent:
            heard = [t for t in tones if at - 0.002 < recorder.clock_time(t["start"]) < at + 0.9]
            if heard:
                latencies.append((recorder.clock_time(heard[0]["start"]) - at) * 1000)
        if latencies:
            print(f"cw, a line to sound: {errors_summary(latencies)} "
                  f"({len(latencies)} of {TRIES} heard)")
        else:
            print(f"cw: no tone for any of {TRIES} lines ({len(tones)} tones in the recording)")
    finally:
        peer.stdin.close()
        peer.terminate()
        peer.wait()
