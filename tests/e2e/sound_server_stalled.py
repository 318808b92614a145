#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A sound server that stops answering (SIGSTOP) never freezes the program: not at start-up,
not at Som, not at exit. Each costs at most a quarter second or so of waiting, after which
the program goes on silently, and it sounds again once the server answers again.
Usage: sound_server_stalled.py QUIVEL"""
import os
import signal
import sys
import tempfile
import time

from program import TEXT_FIELD, Program
from recording import Checks, Recorder, analyze, server_answers, server_pid

quivel = sys.argv[1]
checks = Checks()
server = server_pid()


def stopped_server():
    class Stopped:
        def __enter__(self):
            os.kill(server, signal.SIGSTOP)

        def __exit__(self, *exc):
            os.kill(server, signal.SIGCONT)
    return Stopped()


def server_runs():
    """The server is still there and answers (a client that goes away while the server
    is stopped can make PulseAudio abort when it runs again)."""
    time.sleep(0.5)
    return server_answers()


def window_answers(program):
    """Seconds until the window answers: the text field's text comes back through the
    clipboard, which only a running event loop gives."""
    started = time.monotonic()
    program.field_text(TEXT_FIELD)
    return time.monotonic() - started


with tempfile.TemporaryDirectory() as tmp:
    # Start-up against a stopped server.
    with stopped_server():
        started = time.monotonic()
        with Program(quivel, tmp) as program:
            shown = time.monotonic() - started
            checks.logic(f"the window is up {shown:.2f} s after start with the server stopped",
                         shown < 3.0)
            program.click(TEXT_FIELD)
            program.type("e")
            program.key("Return")
            took = window_answers(program)
            checks.logic(f"Som with the server stopped: the window answers in {took:.2f} s",
                         took < 1.5)
            checks.logic("ends cleanly", program.terminate(timeout=5) == 0)
            checks.logic("one line says the sound is off",
                         "no sound server" in program.output())

    # Som and exit with a server that stops while the program runs.
    with Program(quivel, tmp) as program:
        program.click(TEXT_FIELD)
        program.type("e")
        with stopped_server():
            program.key("Return")
            took = window_answers(program)
            checks.logic(f"Som as the server stops: the window answers in {took:.2f} s",
                         took < 1.5)
        checks.logic("the server runs on after the stop", server_runs())
        time.sleep(1.0)  # the program retries a while after giving up
        path = os.path.join(tmp, "again.raw")
        with Recorder(path):
            program.key("Return")
            time.sleep(0.8)
        tones = analyze(path, 800)["tones"]
        checks.true(f"sound again once the server answers ({len(tones)} tone)", len(tones) == 1)
        with stopped_server():
            sent = time.monotonic()
            code = program.terminate(timeout=5)
            took = time.monotonic() - sent
        checks.logic(f"exit with the server stopped takes {took:.2f} s", code == 0 and took < 1.0)
        checks.logic("the server runs on after the program left it stopped", server_runs())
checks.finish()
