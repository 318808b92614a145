# SPDX-License-Identifier: MIT
"""Shared helpers for the end-to-end tests: recording the private null sink and checks."""
import json
import os
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 96000


class Recorder:
    """Records the monitor of the private null sink, mono, 16-bit, while in a with-block.

    Every chunk that arrives is stamped with the monotonic clock (the clock the programs
    under test use too), so a moment in the recording can be set against a moment in the
    program: see clock_time.
    """

    def __init__(self, path):
        self.path = path
        self.stamps = []  # (monotonic seconds at arrival, bytes received so far)

    def __enter__(self):
        self.file = open(self.path, "wb")
        self.proc = subprocess.Popen(
            ["parec", "--device=quivel_sink.monitor", "--format=s16le", f"--rate={RATE}",
             "--channels=1", "--raw", "--latency-msec=2"], stdout=subprocess.PIPE)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        time.sleep(0.4)
        return self

    def _read(self):
        received = 0
        while True:
            chunk = os.read(self.proc.stdout.fileno(), 1 << 16)
            if not chunk:
                return
            now = time.monotonic()
            self.file.write(chunk)
            received += len(chunk)
            self.stamps.append((now, received))

    def __exit__(self, *exc):
        time.sleep(0.3)
        self.proc.send_signal(signal.SIGINT)
        self.proc.wait(timeout=5)
        self.reader.join(timeout=5)
        self.file.close()

    def clock_time(self, milliseconds):
        """The monotonic time in seconds at which the sink gave out the recording's moment
        `milliseconds`: a chunk cannot arrive before its last sample was given out, so the
        earliest arrival against its length fixes the recording's start."""
        start = min(t - received / 2 / RATE for t, received in self.stamps)
        return start + milliseconds / 1000


def analyze(path, frequency):
    out = subprocess.run([sys.executable, os.path.join(HERE, "analyze.py"), path, str(RATE),
                          str(frequency)], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


class Checks:
    def __init__(self):
        self.failures = []
        self.logic_failures = []  # failures no stall of the machine can explain

    def near(self, what, got, want, tolerance):
        ok = abs(got - want) <= tolerance
        print(f"{'ok  ' if ok else 'FAIL'} {what}: {got:.3f} (want {want} ± {tolerance})")
        if not ok:
            self.failures.append(what)

    def true(self, what, condition):
        print(f"{'ok  ' if condition else 'FAIL'} {what}")
        if not condition:
            self.failures.append(what)

    def logic(self, what, condition):
        """A check of what the program does, not of when: never retried."""
        self.true(what, condition)
        if not condition:
            self.logic_failures.append(what)

    def passed(self):
        return not self.failures

    def finish(self):
        if self.failures:
            print(f"{len(self.failures)} check(s) failed")
            sys.exit(1)
        print("all checks passed")


def errors_summary(values):
    values = sorted(values)
    return f"min {values[0]:+.3f} median {values[len(values) // 2]:+.3f} max {values[-1]:+.3f} ms"


def retry(attempt, tries=3):
    """Runs attempt() (which returns its Checks) until one passes, at most `tries` times.

    The machines that run these tests are shared virtual machines, not real-time systems:
    now and then the host stalls a process for tens of milliseconds, and a tone that was
    due in that moment comes out late or cut. That is the machine, not the program; a fault
    of the program shows on every attempt. A failed logic check (see Checks.logic) is not
    the machine's doing and ends the test at once."""
    for n in range(1, tries + 1):
        print(f"--- attempt {n} of {tries}")
        checks = attempt()
        if checks.passed():
            print("all checks passed")
            sys.exit(0)
        if checks.logic_failures:
            print(f"failed: {checks.logic_failures}")
            sys.exit(1)
    print(f"failed on all {tries} attempts")
    sys.exit(1)
