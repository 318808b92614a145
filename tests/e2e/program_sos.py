#!/usr/bin/env python3
"""The real program under Xvfb with real key events: type "sos", set the frequency to 600,
press Enter, and decode the recording of the sound server's sink.
Usage: program_sos.py QUIVEL [--no-sound]"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from recording import Checks, Recorder, analyze, errors_summary

quivel = sys.argv[1]
with_sound = "--no-sound" not in sys.argv
checks = Checks()


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout


with tempfile.TemporaryDirectory() as tmp:
    log = open(os.path.join(tmp, "quivel.log"), "w+")
    program = subprocess.Popen([quivel], stderr=log, stdout=log)
    try:
        window = xdotool("search", "--sync", "--onlyvisible", "--name", "^QUIVEL").split()[0]
        xdotool("windowfocus", "--sync", window)
        time.sleep(0.3)
        xdotool("type", "--delay", "40", "sos")
        geometry = dict(l.split("=") for l in xdotool("getwindowgeometry", "--shell", window).split())
        x, y = int(geometry["X"]), int(geometry["Y"])
        xdotool("mousemove", "--sync", str(x + 330), str(y + 83), "click", "1")
        time.sleep(0.2)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "40", "600")
        time.sleep(0.3)
        path = os.path.join(tmp, "rec.raw")
        start = time.monotonic()
        if with_sound:
            with Recorder(path):
                xdotool("key", "Return")
                time.sleep(3.5)
        else:
            xdotool("key", "Return")
            time.sleep(0.3)
        # While it plays the program is busy; SIGTERM ends it once the playback is over.
        program.send_signal(signal.SIGTERM)
        checks.true("ends cleanly on SIGTERM", program.wait(timeout=10) == 0)
        if not with_sound:
            checks.near("playback without sound keeps its timing (s)",
                        time.monotonic() - start, 3.0, 0.4)
    finally:
        if program.poll() is None:
            program.kill()
    log.seek(0)
    output = log.read()
    print(output.strip())
    if not with_sound:
        checks.true("one line on standard error", len([l for l in output.splitlines() if l]) == 1)
        checks.finish()
        sys.exit(0)
    result = analyze(path, 600)

tones = result["tones"]
expected = [100, 100, 100, 300, 300, 300, 100, 100, 100]
checks.true(f"nine tones heard (got {len(tones)})", len(tones) == 9)
tone_errors, gap_errors = [], []
for i, (t, want) in enumerate(zip(tones, expected)):
    checks.near(f"tone {i} length", t["length"], want, 3)
    checks.near(f"tone {i} frequency", t.get("frequency", 0), 600, 2)
    tone_errors.append(t["length"] - want)
    if i + 1 < len(tones):
        gap = tones[i + 1]["start"] - t["end"]
        want_gap = 400 if i in (2, 5) else 100
        checks.near(f"gap after tone {i}", gap, want_gap, 5)
        gap_errors.append(gap - want_gap)
if tone_errors:
    print("tone length error:", errors_summary(tone_errors))
    print("gap length error:", errors_summary(gap_errors))
checks.finish()
