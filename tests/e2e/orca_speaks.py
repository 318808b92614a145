#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Orca itself speaks the results of both programs as they appear: in Treinar the
instruction, each verdict (the same one twice too) and the answer Não sei shows; in the
course the score, verdict first. Orca runs under a window manager (it follows the active
window) and writes what it speaks to its debug file; the test reads the lines it sent to
speech. Usage: orca_speaks.py QUIVEL QUIVEL_CURSO"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from program import Program, visible_windows, xdotool
from recording import Checks

quivel, curso = sys.argv[1], sys.argv[2]
checks = Checks()


def spoken(log_path):
    """What Orca sent to speech so far, in order."""
    with open(log_path, errors="replace") as f:
        return re.findall(r"SPEECH OUTPUT: '([^']*)'", f.read())


with tempfile.TemporaryDirectory() as tmp:
    started = []
    log_path = os.path.join(tmp, "orca.log")
    # Orca's speech goes nowhere but its log: a speech server it started itself would
    # speak through the private sound server, and Orca waits on it now and then.
    env = dict(os.environ, GSETTINGS_BACKEND="memory", LANG="C.UTF-8", LC_ALL="C.UTF-8",
               SPEECHD_ADDRESS="unix_socket:" + os.path.join(tmp, "no-speech-server"))
    try:
        started.append(subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, env=env))
        time.sleep(1)
        started.append(subprocess.Popen(["orca", f"--debug-file={log_path}"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        env=env))
        time.sleep(3)  # Orca's start
        with Program(quivel, tmp) as program:
            xdotool("windowactivate", "--sync", program.window)
            time.sleep(2)
            program.key("alt+t")  # Treinar
            time.sleep(3)
            program.key("numbersign")  # no character of the Morse table: wrong
            time.sleep(2)
            program.key("numbersign")
            time.sleep(2)
            program.key("Return")  # Não sei, which has the focus
            time.sleep(2)
            program.key("Escape")
            time.sleep(1)
        with Program(curso, tmp, title="^QUIVEL Curso$", name="QUIVEL Curso",
                     env={"XDG_DATA_HOME": os.path.join(tmp, "data")}) as program:
            xdotool("windowactivate", "--sync", program.window)
            time.sleep(2)
            program.key("alt+v")  # Velocidade (PPM)
            time.sleep(2)
            program.key("alt+n")  # Conteúdo
            time.sleep(2)
            program.key("Down")  # Palavras
            time.sleep(2)
            program.key("Up")  # back to the groups, for the round
            time.sleep(2)
            program.key("alt+c")  # Começar
            time.sleep(3)
            program.key("alt+o")  # Corrigir
            time.sleep(3)
    finally:
        # Orca writes its log in blocks: what it said is all there once it has ended.
        for proc in reversed(started):
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
    said = spoken(log_path)
    course_from = next((i for i, s in enumerate(said) if s.startswith("QUIVEL Curso")), len(said))
    training, course = said[:course_from], said[course_from:]
    print(f"  Treinar, Orca said: {training}")
    print(f"  the course, Orca said: {course}")
    checks.logic("Orca started", "Screen reader on." in said)
    checks.logic("on opening Treinar Orca says what to do",
                 any("Digite o caractere que ouvir" in s for s in training))
    checks.logic("Orca says Errado for each of two wrong answers",
                 sum("Errado" in s for s in training) >= 2)
    checks.logic("Orca says the answer Não sei shows",
                 any(re.search(r"\bEra .", s) for s in training))
    checks.logic("Orca names a field once, not by its caption and again by its name",
                 not any(s.count("Texto") > 1 for s in training) and
                 not any(s.count("Velocidade") > 1 for s in course))
    checks.logic("Orca says the course's speed", any("Velocidade" in s for s in course))
    checks.logic("Orca says the content's choice with its caption",
                 any("Conteúdo" in s and "Grupos de cinco da lição" in s for s in course) or
                 any(a.startswith("Conteúdo") and "Grupos de cinco da lição" in b
                     for a, b in zip(course, course[1:])))
    checks.logic("Orca says a new choice as the learner makes it",
                 any("Palavras" in s for s in course))
    verdicts = ("Faltam", "Aprovado", "Acima de", "Nada foi")
    first = re.compile(r"^(notification )?(%s)" % "|".join(verdicts))
    checks.logic("Orca says the course's score, verdict first",
                 any(first.match(s) for s in course))
checks.finish()
