"""The real program under the private X server, driven by real key and mouse events."""
import os
import signal
import subprocess
import time


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout


class Program:
    """Runs QUIVEL while in a with-block; its standard output and error go to a log."""

    def __init__(self, quivel, tmp):
        self.quivel = quivel
        self.log_path = os.path.join(tmp, "quivel.log")
        self.exit_code = None

    def __enter__(self):
        self.log = open(self.log_path, "w+")
        self.proc = subprocess.Popen([self.quivel], stdout=self.log, stderr=self.log)
        self.window = xdotool("search", "--sync", "--onlyvisible", "--name", "^QUIVEL").split()[0]
        xdotool("windowfocus", "--sync", self.window)
        geometry = dict(l.split("=") for l in xdotool("getwindowgeometry", "--shell",
                                                      self.window).split())
        self.x, self.y = int(geometry["X"]), int(geometry["Y"])
        time.sleep(0.3)
        return self

    def click(self, x, y):
        """Clicks at a point of the main window's client area."""
        # Not --sync: it waits for the pointer to move, forever if it is there already.
        # The X server acts on the move before the click in any case.
        xdotool("mousemove", str(self.x + x), str(self.y + y), "click", "1")
        time.sleep(0.1)

    def key(self, *keys):
        xdotool("key", *keys)

    def type(self, text):
        xdotool("type", "--delay", "40", text)

    def field_text(self, x, y):
        """The text of the field at a point, read through the clipboard."""
        self.click(x, y)
        self.key("ctrl+a", "ctrl+c")
        time.sleep(0.2)
        return subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                              text=True, timeout=5).stdout

    def terminate(self, timeout=10):
        """Ends the program as a desktop session does, and returns its exit code."""
        self.proc.send_signal(signal.SIGTERM)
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


# Points inside the main window's controls (client coordinates).
TEXT_FIELD = (280, 28)
MORSE_FIELD = (280, 56)
ELEMENT_FIELD = (150, 83)
KEY_FIELD = (62, 84)
FREQUENCY_FIELD = (330, 83)
