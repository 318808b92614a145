#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The sound server crashes (SIGKILL) and is started again, TRIALS times, while the program
plays its Morse field and while the key field is keyed (a tap every 200 ms, on through the
restart), in turn; on PipeWire every other pair of trials crashes the whole of PipeWire
(pipewire, WirePlumber, pipewire-pulse), the others pipewire-pulse alone. The server is
started again between 0.1 and 1 s after the crash, and WirePlumber up to a second after
pipewire-pulse, so that plays meet it at every stage of its start. After each restart:

- the window has answered throughout (a question on the accessibility bus every 20 ms,
  none left waiting WINDOW_LIMIT_MS or more);
- the sound is back: of three short presses of the key, the second and third each sound
  one tone (the first, the moment the server has just come back, may still find it
  linking the stream: counted and printed);
- the program's descriptors are where they were after the first trial, its memory
  within a few megabytes.

Usage: sound_server_restarts.py QUIVEL [TRIALS] (prints a line per trial)"""
import faulthandler
import os
import random
import signal
import sys
import tempfile
import threading
import time

from program import KEY_FIELD, TEXT_FIELD, Keyboard, Program
from recording import Checks, Recorder, analyze, join_cut_tones, server_answers
from restarts import Servers, WindowProbe, _pactl

faulthandler.register(signal.SIGUSR1)  # where a stuck run waits: kill -USR1 its PID
# Ended from outside (a test's timeout): the servers it started are stopped all the same.
signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
quivel = sys.argv[1]
TRIALS = int(sys.argv[2]) if len(sys.argv) > 2 else 4
WINDOW_LIMIT_MS = 250
U = 40  # ms, so that a playback lets the window's events run every 120 ms at most
PLAYBACK = "e" * 10  # 2 s: over before the check after the restart
rng = random.Random(25)


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def key_taps(keyboard, count, hold=0.12, pause=0.25):
    """Taps the key; returns when each press reached the X server."""
    pressed = []
    for _ in range(count):
        pressed.append(keyboard.press("a"))
        time.sleep(hold)
        keyboard.release("a")
        time.sleep(pause)
    return pressed


def taps_heard(tones, recorder, pressed):
    """For each tap, whether one tone began within 60 ms after it. (Only a tap's tones
    count: a playback the restart held up may still be sounding its 40 ms dots.)"""
    starts = [recorder.clock_time(t["start"]) for t in tones if t["length"] > 2 * U]
    return [sum(1 for s in starts if 0 <= s - p < 0.06) == 1 for p in pressed]


def taps_back(keyboard, path):
    """Three taps recorded: the tones heard and, for each tap, whether it sounded."""
    with Recorder(path) as recorder:
        pressed = key_taps(keyboard, 3)
    tones = join_cut_tones(analyze(path, 800)["tones"])
    return tones, taps_heard(tones, recorder, pressed)


checks = Checks()
with tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program:
    servers = Servers(tmp)
    keyboard = Keyboard()
    rows = []
    try:
        program.set_element_length(U)
        baseline = None
        with WindowProbe(tmp) as probe:
            for trial in range(TRIALS):
                whole = servers.pipewire and trial // 2 % 2 == 1
                during = "playback" if trial % 2 == 0 else "held key"
                seen = len(probe.read())
                keying = None
                began = time.monotonic()
                if during == "playback":
                    program.click(TEXT_FIELD)
                    program.key("ctrl+a")
                    program.type(PLAYBACK)
                    program.key("Return")
                else:
                    program.click(KEY_FIELD)
                    program.key("Delete")  # a fresh key field: the test keys into it below
                    keying = threading.Thread(target=key_taps, args=(keyboard, 12, 0.1, 0.1))
                    keying.start()
                time.sleep(0.4)
                servers.crash(whole)
                time.sleep(rng.uniform(0.1, 1.0))
                servers.start(whole, session_manager_after=rng.uniform(0.0, 1.0))
                if keying:
                    keying.join()
                # The playback has ended, and the service has had its second to reconnect.
                time.sleep(max(1.5, began + 4.5 - time.monotonic()))
                program.click(KEY_FIELD)
                program.key("Delete")
                path = os.path.join(tmp, f"back{trial}.raw")
                tones, heard = taps_back(keyboard, path)
                if len(tones) != 3 and servers.pipewire and not server_answers():
                    # pipewire-pulse took the restart and then stopped answering anyone
                    # (pactl too): the server's fault, which its user mends by starting it
                    # again. Counted, and the taps are made again.
                    print(f"  trial {trial}: pipewire-pulse stopped answering after the "
                          f"restart; started again")
                    servers.unanswered_starts += 1
                    servers.crash(False)
                    servers.start(False)
                    time.sleep(1.5)
                    tones, heard = taps_back(keyboard, path)
                if len(tones) != 3:
                    print("  tones heard (start, length ms):",
                          [(round(t["start"]), round(t["length"])) for t in tones])
                    for what in ("sinks", "sink-inputs"):
                        listed = _pactl("list", "short", what)
                        print(f"  {what}:", listed.stdout.strip().replace("\n", "; "))
                waits = probe.read()[seen:]
                worst = max(waits) if waits else float("inf")
                fds, rss = descriptors(program.proc.pid), resident_mb(program.proc.pid)
                if baseline is None:
                    baseline = (fds, rss)
                what = ("all of PipeWire" if whole else "pipewire-pulse") if servers.pipewire \
                    else "PulseAudio"
                rows.append((trial, what, during, heard, worst, fds, rss, len(tones)))
                print(f"trial {trial:2}: {what:16} during the {during:8}: taps heard "
                      f"{''.join('x' if h else '-' for h in heard)} ({len(tones)} tones); "
                      f"window's longest wait {worst:6.1f} ms; {fds} descriptors, "
                      f"{rss:.1f} MB", flush=True)
        checks.logic("the program is still running", program.proc.poll() is None)
        checks.true("ends cleanly", program.terminate() == 0)
    finally:
        servers.stop_started()

back = sum(1 for r in rows if all(r[3][1:]))
first_silent = sum(1 for r in rows if not r[3][0])
answering = sum(1 for r in rows if r[4] < WINDOW_LIMIT_MS)
print(f"sound back after {back} of {len(rows)} restarts (the first tap silent after "
      f"{first_silent}); the window answered within "
      f"{WINDOW_LIMIT_MS} ms throughout {answering} of {len(rows)}; longest wait "
      f"{max(r[4] for r in rows):.1f} ms")
if servers.unanswered_starts:
    print(f"(pipewire-pulse answered no one after {servers.unanswered_starts} of the starts, "
          f"and was started again)")
checks.true(f"the sound is back after every restart ({back} of {len(rows)})", back == len(rows))
checks.true(f"the window answers within {WINDOW_LIMIT_MS} ms throughout every restart "
            f"({answering} of {len(rows)})", answering == len(rows))
checks.true(f"descriptors flat ({baseline[0]} after the first restart, {rows[-1][5]} after "
            f"the last)", rows[-1][5] <= baseline[0])
checks.true(f"memory flat ({baseline[1]:.1f} MB after the first restart, {rows[-1][6]:.1f} MB "
            f"after the last)", rows[-1][6] <= baseline[1] + 4)
checks.finish()
