# SPDX-License-Identifier: MIT
"""The real program under the private X server, driven by real key and mouse events. Its
controls are found by the names a screen reader announces (the harness's --a11y and the
system's Python), not by where they happen to be drawn."""
import os
import signal
import subprocess
import time


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout


def visible_windows(title_pattern):
    """The ids of the visible windows whose title matches (none is no error)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title_pattern],
                           capture_output=True, text=True)
    return found.stdout.split()


class Program:
    """Runs QUIVEL while in a with-block; its standard output and error go to a log.
    QUIVEL Curso too: `title` finds its window, `name` its place on the accessibility bus,
    `env` adds to its environment."""

    def __init__(self, quivel, tmp, title="^QUIVEL", name="QUIVEL", env=None):
        self.quivel = quivel
        self.log_path = os.path.join(tmp, "quivel.log")
        self.exit_code = None
        self.title, self.name, self.extra_env = title, name, env or {}

    def __enter__(self):
        self.log = open(self.log_path, "w+")
        # The program runs in the locale the test names (its users' is Portuguese); the
        # test's own tools keep theirs, so their output reads the same everywhere.
        locale = os.environ.get("QUIVEL_TEST_LOCALE", "C")
        env = dict(os.environ, LANG=locale, LC_ALL=locale, **self.extra_env)
        self.proc = subprocess.Popen([self.quivel], stdout=self.log, stderr=self.log, env=env)
        try:
            self.window = self._main_window()
        except RuntimeError:
            # With PipeWire's servers beside it, the private Xvfb now and then refuses one
            # connection right after a client was killed; Qt then cannot start. That is
            # the test server's, not the program's: one more start, and only for that.
            if "could not connect to display" not in self.output():
                raise
            self.log.truncate(0)
            self.proc = subprocess.Popen([self.quivel], stdout=self.log, stderr=self.log, env=env)
            self.window = self._main_window()
        xdotool("windowfocus", "--sync", self.window)
        time.sleep(0.3)
        return self

    def _main_window(self, timeout=20):
        """The main window's id once it is shown; fails at once if the program ends first."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError(f"the program ended at start (exit {self.proc.returncode}):\n"
                                   + self.output())
            windows = visible_windows(self.title)
            if windows:
                return windows[0]
            time.sleep(0.05)
        raise RuntimeError("the main window did not appear")

    def threads(self):
        """The program's threads as the kernel schedules them: (thread id, name, policy,
        nice level); policy 0 is normal, 1 and 2 real time."""
        threads = []
        for tid in os.listdir(f"/proc/{self.proc.pid}/task"):
            try:
                with open(f"/proc/{self.proc.pid}/task/{tid}/stat") as f:
                    stat = f.read()
            except FileNotFoundError:
                continue  # ended meanwhile
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            fields = stat[stat.rindex(")") + 2:].split()  # from the third field on
            threads.append((int(tid), name, int(fields[38]), int(fields[16])))
        return threads

    def set_element_length(self, milliseconds):
        """Types the element length into its field, replacing what was there."""
        self.click(ELEMENT_FIELD)
        self.key("ctrl+a")
        self.type(str(milliseconds))

    def centre(self, name):
        """The screen point at the middle of the control a screen reader calls `name`."""
        import accessible
        if not hasattr(self, "_app"):
            self._app = accessible.application(self.name)
        return accessible.centre(accessible.find_named(self._app, name))

    def click(self, name, button=1):
        """Clicks the middle of the named control."""
        x, y = self.centre(name)
        # Not --sync: it waits for the pointer to move, forever if it is there already.
        # The X server acts on the move before the click in any case.
        xdotool("mousemove", str(x), str(y), "click", str(button))
        time.sleep(0.1)

    def key(self, *keys):
        xdotool("key", *keys)

    def type(self, text):
        xdotool("type", "--delay", "40", text)

    def field_text(self, name):
        """The whole text of the named field, as a screen reader reads it."""
        import accessible
        self.centre(name)  # finds the application once
        return accessible.Controls.value(accessible.find_named(self._app, name))

    def terminate(self, timeout=10, sig=signal.SIGTERM):
        """Ends the program as a desktop session (or Ctrl+C) does; returns its exit code."""
        self.proc.send_signal(sig)
        self.exit_code = self.proc.wait(timeout=timeout)
        return self.exit_code

    def output(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


# The main window's controls, by their accessible names.
TEXT_FIELD = "Texto"
MORSE_FIELD = "Morse"
ELEMENT_FIELD = "ms"
KEY_FIELD = "Chave"
FREQUENCY_FIELD = "Frequência (Hz)"


class Keyboard:
    """Presses and releases keys through the X server's test extension, as xdotool does,
    but from this process, so that the moment each event left is known to a fraction of a
    millisecond (an xdotool run takes milliseconds to start)."""

    def __init__(self):
        import ctypes
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display")

    def _send(self, key, down):
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(key.encode()))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        self.x11.XSync(self.display, 0)
        return time.monotonic()

    def press(self, key):
        """Presses a key (by its X keysym name); returns when the server has it."""
        return self._send(key, True)

    def release(self, key):
        return self._send(key, False)

    def ask_to_close(self, window):
        """Asks a window to close as a window manager's close box does (WM_DELETE_WINDOW);
        returns the moment the X server had the request. The test server runs no window
        manager, so the test sends the message itself."""
        import ctypes

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                        ("pad", ctypes.c_long * 12)]  # an XEvent is 24 longs

        event = ClientMessage(type=33, window=int(window), format=32,  # 33: ClientMessage
                              message_type=self.x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0))
        event.data[0] = self.x11.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.x11.XSendEvent(self.display, int(window), 0, 0, ctypes.byref(event))
        self.x11.XSync(self.display, 0)
        return time.monotonic()
