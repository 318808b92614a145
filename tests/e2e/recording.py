"""Shared helpers for the end-to-end tests: recording the private null sink and checks."""
import json
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 96000


class Recorder:
    """Records the monitor of the private null sink, mono, 16-bit, while in a with-block."""

    def __init__(self, path):
        self.path = path

    def __enter__(self):
        self.file = open(self.path, "wb")
        self.proc = subprocess.Popen(
            ["parec", "--device=quivel_sink.monitor", "--format=s16le", f"--rate={RATE}",
             "--channels=1", "--raw", "--latency-msec=5"], stdout=self.file)
        time.sleep(0.4)
        return self

    def __exit__(self, *exc):
        time.sleep(0.3)
        self.proc.send_signal(signal.SIGINT)
        self.proc.wait(timeout=5)
        self.file.close()


def analyze(path, frequency):
    out = subprocess.run([sys.executable, os.path.join(HERE, "analyze.py"), path, str(RATE),
                          str(frequency)], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


class Checks:
    def __init__(self):
        self.failures = []

    def near(self, what, got, want, tolerance):
        ok = abs(got - want) <= tolerance
        print(f"{'ok  ' if ok else 'FAIL'} {what}: {got:.3f} (want {want} ± {tolerance})")
        if not ok:
            self.failures.append(what)

    def true(self, what, condition):
        print(f"{'ok  ' if condition else 'FAIL'} {what}")
        if not condition:
            self.failures.append(what)

    def finish(self):
        if self.failures:
            print(f"{len(self.failures)} check(s) failed")
            sys.exit(1)
        print("all checks passed")


def errors_summary(values):
    values = sorted(values)
    return f"min {values[0]:+.3f} median {values[len(values) // 2]:+.3f} max {values[-1]:+.3f} ms"
