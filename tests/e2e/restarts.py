# SPDX-License-Identifier: MIT
"""Crashing and restarting the harness's private sound server, as a desktop's does on an
update or a crash: PulseAudio, or PipeWire's pipewire-pulse alone or the whole of PipeWire
(pipewire, WirePlumber, pipewire-pulse). Every process it starts it stops again, by the
process id it holds; the harness's own are stopped by the harness."""
import os
import signal
import subprocess
import time

from recording import server_answers


def _pactl(*args):
    """pactl, given up after a while: a server just started now and then takes a
    connection and never answers it."""
    try:
        return subprocess.run(["pactl", *args], capture_output=True, text=True, timeout=5)
    except subprocess.TimeoutExpired as e:
        return subprocess.CompletedProcess(e.cmd, 1, "", "no answer")


def _command(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return [a.decode() for a in f.read().split(b"\0") if a]


class Servers:
    """The running servers, by role, with the command that started each."""

    def __init__(self, log_dir):
        self.log_dir = log_dir
        self.pipewire = "QUIVEL_PIPEWIRE_PID" in os.environ
        roles = ["QUIVEL_SOUND_SERVER_PID"]
        if self.pipewire:
            roles = ["QUIVEL_PIPEWIRE_PID", "QUIVEL_WIREPLUMBER_PID", *roles]
        self.running = {role: int(os.environ[role]) for role in roles}
        self.commands = {role: _command(pid) for role, pid in self.running.items()}
        self.started = []  # our own processes, to be stopped at the end
        self.unanswered_starts = 0  # pipewire-pulse started again: it took no calls
        self.listener = None

    def crash(self, whole):
        """SIGKILLs the server programs speak to, or with PipeWire all of it."""
        roles = list(self.running) if whole else ["QUIVEL_SOUND_SERVER_PID"]
        for role in roles:
            self._kill(self.running[role])
        if "QUIVEL_PIPEWIRE_PID" in roles:
            # The socket of the PipeWire that died stays behind: gone, the new one's
            # socket tells when it listens.
            socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "pipewire-0")
            if os.path.exists(socket):
                os.remove(socket)

    def start(self, whole, session_manager_after=0.0):
        """Starts again what crash(whole) ended; returns once the server answers, with the
        test's null sink as its default and a listener holding it to short blocks. With the
        whole of PipeWire, WirePlumber may come `session_manager_after` seconds after
        pipewire-pulse, as on a desktop where it takes a while to set up: until then the
        server answers but links no stream."""
        roles = list(self.running) if whole else ["QUIVEL_SOUND_SERVER_PID"]
        if "QUIVEL_WIREPLUMBER_PID" in roles:
            roles.remove("QUIVEL_WIREPLUMBER_PID")
            roles.append("QUIVEL_WIREPLUMBER_PID")
        for role in roles:
            if role == "QUIVEL_WIREPLUMBER_PID":
                time.sleep(session_manager_after)
            self._start_role(role)
            if role == "QUIVEL_PIPEWIRE_PID":
                socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "pipewire-0")
                for _ in range(100):
                    if os.path.exists(socket):
                        break
                    time.sleep(0.05)
        # A pipewire-pulse started this soon after its PipeWire has been seen, now and then,
        # to take connections and never answer them (pactl too waits for ever): the test
        # then starts it again, as a desktop's user would, and counts it.
        for attempt in range(3):
            if self._sink_ready():
                break
            self.unanswered_starts += 1
            self._kill(self.running["QUIVEL_SOUND_SERVER_PID"])
            self._start_role("QUIVEL_SOUND_SERVER_PID")
        else:
            logs = "".join(open(os.path.join(self.log_dir, name)).read()[-1500:]
                           for name in os.listdir(self.log_dir) if name.startswith("restarted-"))
            raise RuntimeError(f"the restarted sound server does not take the sink:\n{logs}")
        if self.listener is not None:
            self._kill(self.listener.pid)
        self.listener = subprocess.Popen(["parec", "--device=quivel_sink.monitor",
                                          "--latency-msec=5", "--raw"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.started.append(self.listener)

    def _start_role(self, role):
        log = open(os.path.join(self.log_dir, f"restarted-{role}.log"), "a")
        proc = subprocess.Popen(self.commands[role], stdout=log, stderr=log)
        self.started.append(proc)
        self.running[role] = proc.pid

    def _sink_ready(self):
        """The server answers within a few seconds, and has the test's null sink as its
        default (PipeWire's loses it with pipewire-pulse; PulseAudio loads it itself)."""
        for _ in range(100):
            if server_answers():
                break
            time.sleep(0.05)
        else:
            return False
        if not self.pipewire:
            return True
        # A server just started has been seen to refuse the sink, or to make it the
        # default, for a moment ("Not supported"): asked again for a few seconds.
        for step in (["load-module", "module-null-sink", "sink_name=quivel_sink",
                      "rate=96000", "channels=2"], ["set-default-sink", "quivel_sink"]):
            for _ in range(12):
                if _pactl(*step).returncode == 0:
                    break
                time.sleep(0.25)
            else:
                return False
        return True

    @staticmethod
    def _kill(pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            return
        # Our own children are reaped; the harness reaps its own.
        for _ in range(100):
            try:
                if os.waitpid(pid, os.WNOHANG) != (0, 0):
                    return
            except ChildProcessError:
                if not os.path.exists(f"/proc/{pid}") or _zombie(pid):
                    return
            time.sleep(0.01)

    def stop_started(self):
        for proc in reversed(self.started):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()


def _zombie(pid):
    """Whether the process is dead: a zombie, or reaped already (its /proc entry gone, or
    going between the open and the read)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] == "Z"
    except (FileNotFoundError, ProcessLookupError):
        return True


class WindowProbe:
    """Asks the program's window a question on the accessibility bus every 20 ms, from a
    process of its own, while in a with-block: the window thread answers it, so the longest
    wait is how long the window did not answer. The probe's own waits are in
    `waits` (ms) afterwards."""

    def __init__(self, tmp):
        self.out = os.path.join(tmp, "probe.txt")
        self.waits = []

    def __enter__(self):
        here = os.path.dirname(os.path.abspath(__file__))
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(here, "window_probe.py"),
                                      self.out])
        for _ in range(100):
            if os.path.exists(self.out) and os.path.getsize(self.out) > 0:
                break
            time.sleep(0.05)
        return self

    def read(self):
        """Every wait so far (ms), in order."""
        with open(self.out) as f:
            return [float(line) for line in f.read().split()[1:]]

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        self.waits = self.read()
