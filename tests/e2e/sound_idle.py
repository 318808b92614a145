#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""After half a minute without a tone the program lets the output rest, so that the server
suspends the device (module-suspend-on-idle, nobody listening on the monitor); the next
tone wakes it, starts a little later than usual, and keeps its exact length.
Usage: sound_idle.py TONE_PROBE"""
import json
import os
import subprocess
import sys
import tempfile
import time

from recording import Checks, Recorder, analyze, stop_monitor_listener

probe = sys.argv[1]
checks = Checks()


def sink_state():
    sinks = json.loads(subprocess.run(["pactl", "-f", "json", "list", "sinks"],
                                      capture_output=True, text=True, check=True).stdout)
    return next(s["state"] for s in sinks if s["name"] == "quivel_sink")


subprocess.run(["pactl", "load-module", "module-suspend-on-idle", "timeout=1"], check=True,
               capture_output=True)
stop_monitor_listener()
time.sleep(1.5)
checks.logic(f"nobody plays or listens: the sink is suspended ({sink_state()})",
             sink_state() == "SUSPENDED")

# A tone, 34 s of silence (the probe's first 0.5 s settle), another tone.
tones = subprocess.Popen([probe, "800", "100:34000", "300:100"], stdout=subprocess.PIPE,
                         text=True)
time.sleep(5)
checks.logic(f"a few seconds after a tone the stream still runs ({sink_state()})",
             sink_state() == "RUNNING")
time.sleep(28)
checks.logic(f"after 30 s without a tone the device sleeps ({sink_state()})",
             sink_state() == "SUSPENDED")
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "wake.raw")
    with Recorder(path) as recorder:
        out, _ = tones.communicate(timeout=20)
    calls = [[float(v) for v in line.split()] for line in out.splitlines()[1:] if line.strip()]
    heard = analyze(path, 800)["tones"]
checks.logic("the probe ends cleanly", tones.returncode == 0)
checks.true(f"the tone after the rest is heard ({len(heard)})", len(heard) == 1)
if heard and len(calls) == 2:
    delay = (recorder.clock_time(heard[0]["start"]) - calls[1][1]) * 1000
    print(f"the first tone after the rest starts {delay:.1f} ms after Play returned")
    checks.near("its length (ms)", heard[0]["length"], 300, 0.1)
checks.finish()
