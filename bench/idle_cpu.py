#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What a silent QUIVEL costs: the CPU time of the sound client (the tone probe, which holds
the same stream the program does) and of the sound server, per second of wall time, with
no client at all, while the stream runs silent after a tone, and after the service has let
the output rest. The server has module-suspend-on-idle, as desktops do, and nobody listens
on the monitor (on PipeWire, the session manager suspends idle sinks). Run under the
private servers:
  scripts/with-private-servers.sh --no-x python3 bench/idle_cpu.py build/release/tests/e2e/tone_probe
(any build of tone_probe). CPU time comes from /proc/PID/task/*/schedstat (nanoseconds)."""
import glob
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from recording import server_pid, stop_monitor_listener  # noqa: E402

probe = sys.argv[1]


def cpu_ns(pid):
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            total += int(open(path).read().split()[0])
        except (OSError, ValueError):
            pass
    return total


def rate(pids, seconds):
    """CPU milliseconds per second of each process over the next `seconds`."""
    before = [cpu_ns(p) for p in pids]
    started = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - started
    return [(cpu_ns(p) - b) / 1e6 / wall for p, b in zip(pids, before)]


server = server_pid()
# PipeWire's session manager suspends an idle sink itself, and has no such module.
if subprocess.run(["pactl", "load-module", "module-suspend-on-idle", "timeout=1"],
                  capture_output=True).returncode != 0:
    print("(no module-suspend-on-idle: the server suspends idle sinks its own way)")
stop_monitor_listener()
time.sleep(3)
(alone,) = rate([server], 20)
print(f"no client:                     server {alone:6.3f} ms/s")

client = subprocess.Popen([probe, "800", "20:70000"], stdout=subprocess.DEVNULL)
time.sleep(2)
running = rate([client.pid, server], 20)
print(f"silent stream, before resting: client {running[0]:6.3f} ms/s, server {running[1]:6.3f} ms/s")
time.sleep(12)  # the rest begins 30 s after the tone
resting = rate([client.pid, server], 25)
print(f"after resting:                 client {resting[0]:6.3f} ms/s, server {resting[1]:6.3f} ms/s")
print(f"client and server, after resting, less the server alone: "
      f"{resting[0] + resting[1] - alone:.3f} ms/s")
client.kill()
client.wait()
