#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The sound server dies while tones play and comes back: the tone generator neither hangs
nor crashes, says so in one line on standard error, keeps its timing, and sounds again
once the server is back. Usage: sound_server_lost.py TONE_PROBE"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from recording import Checks, Recorder, analyze, server_answers, server_pid

probe = sys.argv[1]
checks = Checks()


pid = server_pid()
with open(f"/proc/{pid}/cmdline", "rb") as f:
    server_command = [a.decode() for a in f.read().split(b"\0") if a]

pattern = ["300:100"] * 25  # 10 s of tones after the probe's 0.5 s settling
started = time.monotonic()
tones = subprocess.Popen([probe, "800", *pattern], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
restarted = []
tmp = tempfile.TemporaryDirectory()
path = os.path.join(tmp.name, "rec.raw")
try:
    time.sleep(1.5)
    os.kill(pid, signal.SIGKILL)  # the server crashes in the middle of a tone
    time.sleep(1.5)
    log = open(os.path.join(os.environ["XDG_RUNTIME_DIR"], "pulse-again.log"), "w")
    restarted.append(subprocess.Popen(server_command, stdout=log, stderr=log))
    for _ in range(100):
        if server_answers():
            break
        time.sleep(0.05)
    # Hold the new null sink to short blocks, as the test harness does (see there), and
    # listen once its first long block has passed and our stream has found its pace.
    restarted.append(subprocess.Popen(["parec", "--device=quivel_sink.monitor",
                                       "--latency-msec=5", "--raw"], stdout=subprocess.DEVNULL))
    time.sleep(3.5)
    with Recorder(path):
        time.sleep(2.5)
    out, err = tones.communicate(timeout=20)
    elapsed = time.monotonic() - started
finally:
    if tones.poll() is None:
        tones.kill()
    for p in reversed(restarted):
        p.terminate()
        p.wait()

heard = analyze(path, 800)["tones"]
tmp.cleanup()
print(err.strip())
checks.true("the probe ends cleanly", tones.returncode == 0)
checks.near("its timing holds without the server (s)", elapsed, 0.5 + 10.0 + 0.2, 0.5)
lost = [l for l in err.splitlines() if "no sound server" in l]
checks.true(f"one line on standard error about the lost server (got {len(lost)})", len(lost) == 1)
whole = [t for t in heard if t["start"] > 5 and t["end"] < 2495]
checks.true(f"tones sound again once the server is back (heard {len(heard)})", len(whole) >= 3)
for i, t in enumerate(whole):
    checks.near(f"tone {i} after the return (ms)", t["length"], 300, 1.0)
checks.finish()
