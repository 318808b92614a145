#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Both programs say in a line of their window when no sound server answers, without any
key pressed: within a second of a start with no server, at every loss, gone once the
server is back. The course, asked for a round without sound, says so instead of playing
silence. The private sound server is killed and started again by its process id.
Usage: no_sound_line.py QUIVEL QUIVEL_CURSO"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from accessible import Atspi, application
from program import Program
from recording import Checks, server_answers, server_pid

quivel, curso = sys.argv[1], sys.argv[2]
checks = Checks()
NO_SOUND = "Sem som: nenhum servidor de som responde."


def no_sound_lines(app):
    """The visible labels of the program that begin with "Sem som"."""
    found = []

    def walk(node):
        if node is None:
            return
        if node.get_role_name() == "label" and node.get_name().startswith("Sem som"):
            if node.get_state_set().contains(Atspi.StateType.SHOWING):
                found.append(node.get_name())
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i))

    walk(app)
    return found


def button_names(node):
    names = [node.get_name()] if node.get_role_name() == "push button" else []
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            names += button_names(child)
    return names


def seconds_until(condition, limit):
    """How long until condition() holds, or None if not within limit seconds."""
    start = time.monotonic()
    while time.monotonic() - start < limit:
        if condition():
            return time.monotonic() - start
        time.sleep(0.05)
    return None


with open(f"/proc/{server_pid()}/cmdline", "rb") as f:
    server_command = [a.decode() for a in f.read().split(b"\0") if a]
servers = []  # the servers this test started, stopped by it at the end


def kill_server(pid):
    os.kill(pid, signal.SIGKILL)
    try:
        os.waitpid(pid, 0)  # ours to reap when we started it
    except ChildProcessError:
        pass
    for _ in range(100):
        if not server_answers():
            return
        time.sleep(0.05)


def start_server():
    log = open(os.path.join(os.environ["XDG_RUNTIME_DIR"], "pulse-again.log"), "a")
    proc = subprocess.Popen(server_command, stdout=log, stderr=log)
    servers.append(proc)
    for _ in range(200):
        if server_answers():
            break
        time.sleep(0.05)
    return proc.pid


try:
    with tempfile.TemporaryDirectory() as tmp:
        env = {"XDG_DATA_HOME": os.path.join(tmp, "data")}
        with Program(quivel, tmp) as main, \
                Program(curso, tmp, title="^QUIVEL Curso$", name="QUIVEL Curso",
                        env=env) as course:
            apps = {"QUIVEL": application(), "QUIVEL Curso": application("QUIVEL Curso")}
            time.sleep(1.0)
            for name, app in apps.items():
                checks.logic(f"{name}: no line while the server answers ({no_sound_lines(app)})",
                             no_sound_lines(app) == [])
            pid = server_pid()
            for loss in (1, 2):
                kill_server(pid)
                for name, app in apps.items():
                    took = seconds_until(lambda: NO_SOUND in no_sound_lines(app), 2.0)
                    checks.logic(f"{name}: loss {loss} is said without a press ({took} s)",
                                 took is not None)
                if loss == 1:
                    course.key("alt+c")  # Começar, without sound
                    time.sleep(0.5)
                    lines = no_sound_lines(apps["QUIVEL Curso"])
                    checks.logic(f"the course says its round was not played ({lines})",
                                 any("não foi tocada" in line for line in lines))
                    buttons = button_names(apps["QUIVEL Curso"])
                    checks.logic("and starts no silent round (no Parar)",
                                 "Começar" in buttons and "Parar" not in buttons)
                pid = start_server()
                for name, app in apps.items():
                    took = seconds_until(lambda: no_sound_lines(app) == [], 3.0)
                    checks.logic(f"{name}: the line goes when the server is back ({took} s)",
                                 took is not None)
            kill_server(pid)
        # Started with no server: the line within a second of the window.
        for program, title, name in ((quivel, "^QUIVEL", "QUIVEL"),
                                     (curso, "^QUIVEL Curso$", "QUIVEL Curso")):
            with Program(program, tmp, title=title, name=name, env=env):
                app = application(name)
                took = seconds_until(lambda: NO_SOUND in no_sound_lines(app), 1.0)
                checks.logic(f"{name} started without a server says so within a second "
                             f"({took} s after its window)", took is not None)
finally:
    for proc in servers:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
checks.finish()
