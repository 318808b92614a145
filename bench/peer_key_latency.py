#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The peer row of bench/key_latency.sh: xcwcp's straight key (unixcw, from the
distribution), keyed and measured as the program's key is: 30 presses of 100 ms, each
timed from the key event reaching the X server to half amplitude at the sink's monitor,
idle and then with 8 busy processes. Also counts split tones (a press heard as two).
Run under the harness with --a11y and the system's Python."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from program import Keyboard, visible_windows, xdotool  # noqa: E402
from recording import BusyCPUs, Recorder, analyze, errors_summary  # noqa: E402

PRESSES = 30

if not shutil.which("xcwcp"):
    print("xcwcp: not installed (apt-get install xcwcp)")
    sys.exit(0)


def series(keyboard, path):
    keys = []
    with Recorder(path) as recorder:
        for _ in range(PRESSES):
            pressed = keyboard.press("Up")
            time.sleep(0.1)
            keys.append((pressed, keyboard.release("Up")))
            time.sleep(0.3)
    tones = analyze(path, 800)["tones"]
    # A press is heard as the tones that start while it is held (two: a split tone).
    start, stop, silent, split = [], [], 0, 0
    for pressed, released in keys:
        heard = [t for t in tones
                 if pressed - 0.002 < recorder.clock_time(t["start"]) < released + 0.05]
        if not heard:
            silent += 1
            continue
        split += len(heard) > 1
        start.append((recorder.clock_time(heard[0]["start"]) - pressed) * 1000)
        stop.append((recorder.clock_time(heard[-1]["end"]) - released) * 1000)
    if not start:
        return f"no tone for any of {PRESSES} presses ({len(tones)} tones in the recording)"
    return (f"press to start {errors_summary(start)}; release to silence "
            f"{errors_summary(stop)}; {split} split, {silent} silent of {PRESSES} presses")


with tempfile.TemporaryDirectory() as tmp:
    log = open(os.path.join(tmp, "xcwcp.log"), "w")
    peer = subprocess.Popen(["xcwcp", "-s", "pulseaudio", "-t", "800"], stdout=log, stderr=log)
    try:
        deadline = time.monotonic() + 20
        while not visible_windows("xcwcp") and time.monotonic() < deadline:
            time.sleep(0.2)
        window = visible_windows("xcwcp")[0]
        xdotool("windowfocus", "--sync", window)
        # The mode box, then its last mode ("Receive Keyed CW"), then Start, then the text
        # area, where Up is the straight key.
        xdotool("mousemove", "--window", window, "130", "42", "click", "1")
        time.sleep(0.5)
        xdotool("key", "End", "Return")
        time.sleep(0.3)
        xdotool("mousemove", "--window", window, "29", "42", "click", "1")
        time.sleep(0.5)
        xdotool("mousemove", "--window", window, "300", "200", "click", "1")
        time.sleep(0.5)
        keyboard = Keyboard()
        print(f"xcwcp straight key, idle: {series(keyboard, os.path.join(tmp, 'idle.raw'))}")
        with BusyCPUs():
            print(f"xcwcp straight key, 8 busy processes: "
                  f"{series(keyboard, os.path.join(tmp, 'busy.raw'))}")
    finally:
        peer.terminate()
        peer.wait()
