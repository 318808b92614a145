#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Kills and restarts the sound server in the middle of the course's rounds, TRIALS times
(100 by default), and counts the times QUIVEL Curso did not survive it. Each trial starts
the course afresh, starts a copying round (every other trial under every band condition)
or a pile-up, kills the server programs speak to (with PipeWire, every third trial the
whole of PipeWire) one to three seconds in, starts it again, and checks that the course
still runs and answers three seconds after the sink is back. Cores are on; a build with
the address sanitizer prints its report into the trial's log, shown for any death.

Run under the harness, with the accessibility bus, on either server:
  scripts/with-private-servers.sh --a11y [--pipewire] /usr/bin/python3 \\
      bench/curso_restart_trials.py build/asan/curso/quivel-curso [TRIALS]"""
import os
import random
import resource
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from program import Program  # noqa: E402
from restarts import Servers  # noqa: E402

curso = os.path.abspath(sys.argv[1])
TRIALS = int(sys.argv[2]) if len(sys.argv) > 2 else 100
rng = random.Random(50)
CONDITIONS = ("Ruído", "Desvanecimento (QSB)", "Estática (QRN)", "Tom variável")
PROGRESS = ("QUIVEL Curso progress 2\nlesson 40\nwpm 25\neffective-wpm 20\nfrequency 650\n"
            "minutes 5\ncontent grupos\n")

# Cores of a death are kept in a folder of their own (where the kernel writes them in the
# working folder); the sanitizer writes none.
resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
os.chdir(tempfile.mkdtemp(prefix="quivel-cores."))
print("cores, if any, in", os.getcwd())
os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1")


def answers(program):
    """Whether the window still answers a question on the accessibility bus."""
    try:
        return bool(program.field_text("Sua cópia (digite o que ouvir)") is not None)
    except Exception as e:  # noqa: BLE001 - a dead or stuck program answers nothing
        print("  no answer:", e)
        return False


deaths, stuck = [], []
with tempfile.TemporaryDirectory() as logs:
    servers = Servers(logs)
    try:
        for trial in range(1, TRIALS + 1):
            with tempfile.TemporaryDirectory() as tmp:
                data = os.path.join(tmp, "data", "quivel")
                os.makedirs(data)
                with open(os.path.join(data, "curso.txt"), "w") as f:
                    f.write(PROGRESS)
                pileup = trial % 4 == 0
                on_air = not pileup and trial % 2 == 1
                whole = servers.pipewire and trial % 3 == 0
                with Program(curso, tmp, title="^QUIVEL Curso$", name="QUIVEL Curso",
                             env={"XDG_DATA_HOME": os.path.join(tmp, "data")}) as program:
                    if on_air:
                        for box in CONDITIONS:
                            program.click(box)
                    program.key("alt+u" if pileup else "alt+c")
                    time.sleep(rng.uniform(1.0, 3.0))
                    servers.crash(whole)
                    time.sleep(rng.uniform(0.1, 1.0))
                    servers.start(whole)
                    time.sleep(3)
                    alive = program.proc.poll() is None
                    ok = alive and answers(program)
                    kind = "pile-up" if pileup else "round on the air" if on_air else "round"
                    print(f"trial {trial}: {kind}, {'whole ' if whole else ''}server "
                          f"restarted: {'ok' if ok else 'DIED' if not alive else 'STUCK'}",
                          flush=True)
                    if not alive:
                        code = program.proc.returncode
                        deaths.append((trial, code))
                        print(f"  exit {code} ({signal.Signals(-code).name if code < 0 else ''})")
                        print(program.output()[-6000:])
                    elif not ok:
                        stuck.append(trial)
                    else:
                        code = program.terminate(timeout=15)
                        if code != 0:  # a crash on the way out counts too
                            deaths.append((trial, code))
                            print(f"  ended with {code} on SIGTERM")
                            print(program.output()[-6000:])
    finally:
        servers.stop_started()
print(f"{TRIALS} trials: {len(deaths)} deaths {deaths}, {len(stuck)} without answer {stuck}")
sys.exit(1 if deaths or stuck else 0)
