#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program's own playback volume in the sound server: the left and right volumes of a
tone as the server reports them for our stream, and the user's volume for the program (as
the server's mixer remembers it) kept however the program ends: closed by a signal that
ends it cleanly, killed, crashed, two instances ending in either order, and a termination
signal in the middle of a 100-second element, which must end the program within a second.
Usage: sound_volume.py TONE_PROBE QUIVEL"""
import signal
import subprocess
import sys
import tempfile
import time

from mixer import (is_pipewire, our_streams, percent, remember_volume, remembered_volume,
                   wait_for_stream)
from program import TEXT_FIELD, Program
from recording import Checks

probe, quivel = sys.argv[1], sys.argv[2]
USER_VOLUME = 40  # percent


def check_remembered(what):
    volume = remembered_volume()
    checks.true(f"{what} ({volume[0]} %, {volume[1]} %)", volume == (USER_VOLUME, USER_VOLUME))


checks = Checks()
PIPEWIRE = is_pipewire()
# The mixer remembers each program's volume; the user has set QUIVEL's to 40 %.
remember_volume(USER_VOLUME)
check_remembered("the mixer remembers the user's volume")

tone = subprocess.Popen([probe, "--volume", "30", "100", "800", "1500:100"],
                        stdout=subprocess.PIPE, text=True)
time.sleep(1.0)  # the probe settles for 500 ms, then plays for 1.5 s
stream = wait_for_stream()
checks.near("left volume of a tone at 30/100 (%)", percent(stream, "front-left"), 30, 0.5)
checks.near("right volume of a tone at 30/100 (%)", percent(stream, "front-right"), 100, 0.5)
if PIPEWIRE:
    # PipeWire runs its graph at the shortest cycle a client asks for, and cannot take back
    # what a cycle has taken: a key answers within a few cycles only if the program asks
    # for short ones (without that, about 85 ms was asked, and a key took some 40 ms).
    frames, rate = stream["properties"].get("node.latency", "0/1").split("/")
    checks.true(f"the stream asks PipeWire for short cycles (node.latency {frames}/{rate}, "
                f"want at most 10 ms)", 0 < int(frames) / int(rate) <= 0.010)
checks.true("the probe ends cleanly", tone.wait(timeout=20) == 0)
check_remembered("the user's volume is back after the last tone generator")

def full_while_running():
    streams = []
    for _ in range(100):
        streams = our_streams()
        if streams:
            break
        time.sleep(0.05)
    return bool(streams) and all(
        (percent(s, "front-left"), percent(s, "front-right")) == (100, 100) for s in streams)


# Clean ends exit 0; a kill or a crash ends the process with its signal.
ENDS = [(signal.SIGTERM, 0), (signal.SIGINT, 0), (signal.SIGHUP, 0), (signal.SIGQUIT, 0),
        (signal.SIGKILL, -signal.SIGKILL), (signal.SIGSEGV, -signal.SIGSEGV)]
for sig, code in ENDS:
    with tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program:
        checks.true(f"the program's volume while it runs is full ({sig.name})",
                    full_while_running())
        checks.true(f"ends as expected on {sig.name}", program.terminate(sig=sig) == code)
    if PIPEWIRE and code != 0:
        # PipeWire's session manager keeps the full volume set on the running stream of a
        # program that could not give the user's back; the next start does.
        with tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program:
            checks.true("the next start runs at full volume", full_while_running())
            checks.true("and ends cleanly", program.terminate() == 0)
        check_remembered(f"the user's volume is back after {sig.name} and the next start")
    else:
        check_remembered(f"the user's volume is kept after {sig.name}")

for first_to_end in (0, 1):
    with tempfile.TemporaryDirectory() as ta, tempfile.TemporaryDirectory() as tb, \
            Program(quivel, ta) as a, Program(quivel, tb) as b:
        for _ in range(100):
            if len(our_streams()) == 2:
                break
            time.sleep(0.05)
        checks.true("two instances, each at full volume", len(our_streams()) == 2
                    and full_while_running())
        order = (a, b) if first_to_end == 0 else (b, a)
        checks.true("both end cleanly", [p.terminate() for p in order] == [0, 0])
    check_remembered(f"the user's volume is kept after two instances ({'AB' if first_to_end == 0 else 'BA'})")

with tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program:
    program.set_element_length(100000)
    program.click(TEXT_FIELD)
    program.type("e")
    program.key("Return")
    time.sleep(1.0)
    checks.true("a 100 s element sounds", bool(our_streams()))
    sent = time.monotonic()
    program.proc.send_signal(signal.SIGTERM)
    try:
        code = program.proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        code = None
    took = time.monotonic() - sent
    checks.true(f"SIGTERM during a 100 s element ends the program cleanly in {took:.2f} s",
                code == 0 and took < 1.0)
check_remembered("the user's volume is kept after SIGTERM during a long element")
checks.finish()
