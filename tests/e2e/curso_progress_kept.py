#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""QUIVEL Curso keeps what the learner did, however its windows end.

- Two windows of the real program on one data folder: one moves to another lesson, the
  other changes the pitch; closed in either order (and once killed), both changes stay.
- A full disk: a change that cannot be saved is said in the window and on standard error,
  and closing asks first; once there is room, "Tentar de novo" saves it.
- A progress file behind a link to a folder that is not mounted is left where it is, said,
  and not written over; closing with a change asks first, as nothing could be saved; a
  SIGTERM ends it at once all the same, saying on standard error what was not saved.
- SIGINT or SIGTERM a moment after a change, before its save was due: the change is kept.
Usage: curso_progress_kept.py QUIVEL_CURSO"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from program import Keyboard
from recording import Checks

curso = sys.argv[1]
checks = Checks()
keyboard = Keyboard()


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def windows_of(pid):
    return xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "QUIVEL Curso").split()


class Course:
    """One QUIVEL Curso, its window found by its own process."""

    def __init__(self, data, tmp, name):
        self.log_path = os.path.join(tmp, f"{name}.log")
        env = dict(os.environ, XDG_DATA_HOME=data, LANG="pt_BR.UTF-8", LC_ALL="pt_BR.UTF-8")
        self.log = open(self.log_path, "w+")
        self.proc = subprocess.Popen([curso], stdout=self.log, stderr=self.log, env=env)
        deadline = time.monotonic() + 20
        while not windows_of(self.proc.pid):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("the course's window did not appear:\n" + self.output())
            time.sleep(0.05)
        self.window = windows_of(self.proc.pid)[0]

    def keys(self, *keys):
        xdotool("windowfocus", "--sync", self.window)
        time.sleep(0.2)
        for key in keys:
            xdotool("key", "--window", self.window, key)
            time.sleep(0.15)

    def close(self, timeout=10):
        """Asks the window to close, as a window manager's close box does."""
        keyboard.ask_to_close(self.window)
        return self.proc.wait(timeout=timeout)

    def output(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def end(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


def kept(data):
    with open(os.path.join(data, "quivel", "curso.txt")) as f:
        text = f.read()
    lesson = re.search(r"^lesson (\d+)$", text, re.M)
    frequency = re.search(r"^frequency (\d+)$", text, re.M)
    return (int(lesson.group(1)) if lesson else None,
            int(frequency.group(1)) if frequency else None)


START = "QUIVEL Curso progress 1\nlesson 7\nfrequency 700\n"

with tempfile.TemporaryDirectory() as tmp:
    # Two windows, each changing its own setting, ended in either order or killed.
    for ending in ("lesson's window closes first", "pitch's window closes first",
                   "both killed a moment after"):
        data = os.path.join(tmp, "data-" + str(abs(hash(ending))))
        os.makedirs(os.path.join(data, "quivel"))
        with open(os.path.join(data, "quivel", "curso.txt"), "w") as f:
            f.write(START)
        lesson_window = Course(data, tmp, "lesson")
        pitch_window = Course(data, tmp, "pitch")
        try:
            lesson_window.keys("alt+l", "Up", "Up", "Up")  # lesson 7 -> 10
            pitch_window.keys("alt+h", "ctrl+a", "9", "0", "0", "Tab")  # 700 -> 900 Hz
            if ending.startswith("lesson"):
                lesson_window.close(), pitch_window.close()
            elif ending.startswith("pitch"):
                pitch_window.close(), lesson_window.close()
            else:
                time.sleep(2)  # a change is saved a moment after it is made
                lesson_window.proc.send_signal(signal.SIGKILL)
                pitch_window.proc.send_signal(signal.SIGKILL)
                lesson_window.proc.wait(), pitch_window.proc.wait()
            checks.logic(f"{ending}: the lesson and the pitch are both kept",
                         kept(data) == (10, 900))
            print(ending, kept(data))
        finally:
            lesson_window.end()
            pitch_window.end()

    # A signal a moment after a change, before its save was due: the change is kept.
    for name, sig in (("SIGINT", signal.SIGINT), ("SIGTERM", signal.SIGTERM)):
        data = os.path.join(tmp, "signal-" + name)
        os.makedirs(os.path.join(data, "quivel"))
        with open(os.path.join(data, "quivel", "curso.txt"), "w") as f:
            f.write(START)
        course = Course(data, tmp, "signal-" + name)
        try:
            course.keys("alt+l", "Up")  # lesson 8
            time.sleep(0.92 - 0.15)
            course.proc.send_signal(sig)
            checks.logic(f"{name} 0.92 s after a change ends the course cleanly",
                         course.proc.wait(timeout=10) == 0)
            checks.logic(f"{name} 0.92 s after a change: the change is kept",
                         kept(data)[0] == 8)
        finally:
            course.end()

    # A full disk: a small file system of its own, filled up.
    if os.geteuid() == 0:
        disk = os.path.join(tmp, "disk")
        os.makedirs(disk)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", disk], check=True)
        try:
            os.makedirs(os.path.join(disk, "quivel"))
            with open(os.path.join(disk, "quivel", "curso.txt"), "w") as f:
                f.write(START)
            filler = os.path.join(disk, "filler")
            subprocess.run(["dd", "if=/dev/zero", f"of={filler}", "bs=4k"],
                           capture_output=True)
            course = Course(disk, tmp, "full")
            try:
                course.keys("alt+l", "Up", "Up")  # lesson 9
                time.sleep(2)
                said = course.output()
                checks.logic("the failed save is said on standard error",
                             "Não foi possível guardar o progresso" in said and
                             "disco está cheio" in said)
                keyboard.ask_to_close(course.window)
                time.sleep(1)
                checks.logic("closing with unsaved work asks first",
                             course.proc.poll() is None and len(windows_of(course.proc.pid)) == 2)
                os.remove(filler)
                xdotool("key", "Return")  # "Tentar de novo", the dialog's default
                checks.logic("once there is room the window saves and closes",
                             course.proc.wait(timeout=10) == 0)
                checks.logic("the lesson chosen is kept", kept(disk)[0] == 9)
            finally:
                course.end()
        finally:
            subprocess.run(["umount", disk])
    else:
        print("not root: the full disk is left out (it needs a file system of its own)")

    # A synced or removable folder that is not mounted: the link is left, nothing written.
    data = os.path.join(tmp, "unmounted")
    os.makedirs(os.path.join(data, "quivel"))
    link = os.path.join(data, "quivel", "curso.txt")
    os.symlink(os.path.join(tmp, "usb", "curso.txt"), link)
    course = Course(data, tmp, "unmounted")
    try:
        course.keys("alt+l", "Up")
        time.sleep(2)
        checks.logic("the unreadable progress is said as such",
                     "Não foi possível ler o progresso" in course.output())
        keyboard.ask_to_close(course.window)
        time.sleep(1)
        checks.logic("closing with a change that could not be saved asks first",
                     course.proc.poll() is None and len(windows_of(course.proc.pid)) == 2)
        course.proc.send_signal(signal.SIGTERM)  # the session ends
        checks.logic("the course still ends cleanly", course.proc.wait(timeout=10) == 0)
        checks.logic("what could not be saved is said on standard error",
                     "\nlesson 2\n" in course.output())
        checks.logic("the link is left as it was, pointing where it did",
                     os.path.islink(link) and
                     os.readlink(link) == os.path.join(tmp, "usb", "curso.txt"))
        checks.logic("nothing was set aside or written where it points",
                     not os.path.exists(link + ".danificado") and
                     not os.path.exists(os.path.join(tmp, "usb")))
    finally:
        course.end()

    # The same, ended by the session with no close first: no question stops the end.
    course = Course(data, tmp, "unmounted-signal")
    try:
        course.keys("alt+l", "Up")
        time.sleep(1.5)
        course.proc.send_signal(signal.SIGTERM)
        ended = time.monotonic()
        status = course.proc.wait(timeout=10)
        checks.logic("one SIGTERM ends the course at once, asking nothing",
                     status == 0 and time.monotonic() - ended < 3)
        checks.logic("what could not be saved is said on standard error, in the file's form",
                     "não foi guardado" in course.output() and "\nlesson 2\n" in course.output())
    finally:
        course.end()

checks.finish()
