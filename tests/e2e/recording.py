# SPDX-License-Identifier: MIT
"""Shared helpers for the end-to-end tests: recording the private null sink and checks."""
import array
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 96000
# The latency the recorder asks of the monitor. Short by default, which also holds
# PipeWire's graph to short cycles; a benchmark sets it long (QUIVEL_TEST_MONITOR_MSEC) to
# hear the graph run at the cycle the program alone asks for, as on a desktop where no
# other client asks for a short one.
MONITOR_MSEC = int(os.environ.get("QUIVEL_TEST_MONITOR_MSEC", "2"))


class Recorder:
    """Records the monitor of the private null sink while in a with-block, into a raw file
    of mono 16-bit samples: the mean of left and right.

    The monitor is taken in stereo and mixed down here: a server that mixes a full-scale
    stereo monitor down to mono itself may add the channels (PipeWire adds 3 dB) and clip.

    Every chunk that arrives is stamped with the monotonic clock (the clock the programs
    under test use too), so a moment in the recording can be set against a moment in the
    program: see clock_time.
    """

    def __init__(self, path):
        self.path = path
        self.stamps = []  # (monotonic seconds at arrival, bytes received so far)

    def __enter__(self):
        self.file = open(self.path + ".stereo", "wb")
        # The instrument must not drop samples when the tests load the machine: where the
        # kernel allows it (root), the recorder runs with real-time priority.
        realtime = ["chrt", "--fifo", "20"] if os.geteuid() == 0 else []
        self.proc = subprocess.Popen(
            [*realtime, "parec", "--device=quivel_sink.monitor", "--format=s16le",
             f"--rate={RATE}", "--channels=2", "--raw", f"--latency-msec={MONITOR_MSEC}"],
            stdout=subprocess.PIPE)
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
        stereo = array.array("h")
        with open(self.path + ".stereo", "rb") as f:
            data = f.read()
        stereo.frombytes(data[:len(data) - len(data) % 4])
        mono = array.array("h", ((stereo[i] + stereo[i + 1]) // 2
                                 for i in range(0, len(stereo), 2)))
        with open(self.path, "wb") as f:
            mono.tofile(f)
        os.remove(self.path + ".stereo")

    def clock_time(self, milliseconds):
        """The monotonic time in seconds at which the sink gave out the recording's moment
        `milliseconds`: a chunk cannot arrive before its last sample was given out, so the
        earliest arrival against its length fixes the recording's start."""
        start = min(t - received / 4 / RATE for t, received in self.stamps)
        return start + milliseconds / 1000


# International Morse code of the letters, as a trainee learns it: independent of the
# program's own table.
MORSE_CODE = {
    "A": "._", "B": "_...", "C": "_._.", "D": "_..", "E": ".", "F": ".._.", "G": "__.",
    "H": "....", "I": "..", "J": ".___", "K": "_._", "L": "._..", "M": "__", "N": "_.",
    "O": "___", "P": ".__.", "Q": "__._", "R": "._.", "S": "...", "T": "_", "U": ".._",
    "V": "..._", "W": ".__", "X": "_.._", "Y": "_.__", "Z": "__..",
}
MORSE_LETTERS = {code: letter for letter, code in MORSE_CODE.items()}


def server_pid():
    """The private sound server's process (PulseAudio, or PipeWire's pipewire-pulse), as
    the harness that started it exports it."""
    return int(os.environ["QUIVEL_SOUND_SERVER_PID"])


def server_answers():
    """The private sound server takes a connection and answers it."""
    try:
        return subprocess.run(["pactl", "info"], capture_output=True, timeout=5).returncode == 0
    except subprocess.TimeoutExpired:  # a server just started may take the call and not answer
        return False


def stop_monitor_listener():
    """Ends the harness's own listener on the sink's monitor, which keeps the sink awake: by
    the process id the harness exports, never by a name that other harnesses share."""
    os.kill(int(os.environ["QUIVEL_MONITOR_LISTENER_PID"]), signal.SIGTERM)


class BusyCPUs:
    """Keeps the CPUs busy with spinning processes while in a with-block, as a learner's
    busy desktop does (a build, a browser): the sound must not depend on an idle machine.
    By default 8 of them, or QUIVEL_TEST_BUSY."""

    def __init__(self, count=None):
        self.count = count or int(os.environ.get("QUIVEL_TEST_BUSY", "8"))

    def __enter__(self):
        self.procs = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                      for _ in range(self.count)]
        return self

    def __exit__(self, *exc):
        for p in self.procs:
            p.kill()
            p.wait()


class ParallelBuild:
    """A build of the project from a copy of its sources, as many jobs as processors, beside
    the test while in a with-block (past configuring, into compiling, when the block
    begins): what a developer learning Morse has running. Stopped by its process group."""

    def __enter__(self):
        self.tmp = tempfile.mkdtemp()
        source = os.path.join(self.tmp, "src")
        shutil.copytree(os.path.join(HERE, "..", ".."), source,
                        ignore=shutil.ignore_patterns("build", ".git"))
        script = (f"cmake -S {source} -B {self.tmp}/build -DCMAKE_BUILD_TYPE=Debug >/dev/null && "
                  f"cmake --build {self.tmp}/build -j{os.cpu_count()} >/dev/null 2>&1")
        self.proc = subprocess.Popen(["sh", "-c", script], start_new_session=True)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not self._compiling():
            time.sleep(0.5)
        return self

    def _compiling(self):
        return os.path.isdir(f"{self.tmp}/build/CMakeFiles") and any(
            name.endswith(".o") for _, _, names in os.walk(f"{self.tmp}/build") for name in names)

    def __exit__(self, *exc):
        os.killpg(self.proc.pid, signal.SIGKILL)
        self.proc.wait()
        objects = sum(name.endswith(".o") for _, _, names in os.walk(f"{self.tmp}/build")
                      for name in names)
        print(f"a parallel build ran beside: {objects} objects compiled")
        shutil.rmtree(self.tmp, ignore_errors=True)


def check_rhythm(checks, tones, expected, tolerance=0.1, span_tolerance=0.2):
    """Each tone and gap of a recording against the nominal rhythm, in milliseconds:
    expected is [(tone, gap after it), ...]. Returns the errors of tones and gaps."""
    tone_errors, gap_errors = [], []
    for i, (t, (length, gap)) in enumerate(zip(tones, expected)):
        checks.near(f"tone {i} length", t["length"], length, tolerance)
        tone_errors.append(t["length"] - length)
        if i + 1 < min(len(tones), len(expected)):
            measured = tones[i + 1]["start"] - t["end"]
            checks.near(f"gap after tone {i}", measured, gap, tolerance)
            gap_errors.append(measured - gap)
    if tones and len(tones) == len(expected):
        span = tones[-1]["end"] - tones[0]["start"]
        nominal = sum(length + gap for length, gap in expected) - expected[-1][1]
        checks.near("the whole span", span, nominal, span_tolerance)
    return tone_errors, gap_errors


def analyze(path, frequency, rate=RATE):
    out = subprocess.run([sys.executable, os.path.join(HERE, "analyze.py"), path, str(rate),
                          str(frequency)], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def join_cut_tones(tones, hole_ms=8.0):
    """The tones with holes shorter than hole_ms closed. This machine's private PipeWire
    now and then drops one graph cycle (about 5.3 ms) out of the middle of any low-latency
    client's tone, whoever plays it (see the note on program_key in CMakeLists.txt): the
    time is kept, and the tone is cut in two. Tests that judge whether a tone sounded, or
    how long it lasted from its start to its end, join the two halves."""
    out = []
    for t in tones:
        if out and t["start"] - (out[-1]["start"] + out[-1]["length"]) < hole_ms:
            end = t["start"] + t["length"]
            out[-1] = dict(out[-1], length=end - out[-1]["start"], end=end)
        else:
            out.append(dict(t))
    return out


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
