#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A long practice on QUIVEL Curso, MINUTES long (60 by default): copying rounds under
every band condition, stopped after 10 to 40 s or played to their end, and pile-ups, in
turn. After each the course's own (anonymous) resident memory is written down; from the
end of the first round on it must stay within 10 MB of where it was then.

Run under the harness, with the accessibility bus, on either server:
  scripts/with-private-servers.sh --a11y [--pipewire] /usr/bin/python3 bench/curso_soak.py \\
      build/dev/curso/quivel-curso [MINUTES]"""
import os
import random
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from program import Program  # noqa: E402
from recording import Checks  # noqa: E402

curso = sys.argv[1]
MINUTES = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
LIMIT_MB = 10
rng = random.Random(7)
CONDITIONS = ("Ruído", "Desvanecimento (QSB)", "Estática (QRN)", "Tom variável")
PROGRESS = ("QUIVEL Curso progress 2\nlesson 40\nwpm 25\neffective-wpm 20\nfrequency 650\n"
            "minutes 1\ncontent grupos\n")


def own_memory_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        status = dict(line.split(":", 1) for line in f)
    return int(status["RssAnon"].split()[0]) / 1024


checks = Checks()
samples = []  # (minutes since the start, what was done, MB)
with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "data", "quivel")
    os.makedirs(data)
    with open(os.path.join(data, "curso.txt"), "w") as f:
        f.write(PROGRESS)
    with Program(curso, tmp, title="^QUIVEL Curso$", name="QUIVEL Curso",
                 env={"XDG_DATA_HOME": os.path.join(tmp, "data")}) as program:
        for box in CONDITIONS:
            program.click(box)
        started = time.monotonic()
        samples.append((0.0, "start", own_memory_mb(program.proc.pid)))
        n = 0
        while time.monotonic() - started < MINUTES * 60:
            n += 1
            if n % 3 == 0:
                program.key("alt+u")
                time.sleep(rng.uniform(10, 20))
                program.key("alt+u")
                what = "pile-up"
            else:
                program.key("alt+c")
                whole = rng.random() < 0.3
                time.sleep(65 if whole else rng.uniform(10, 40))
                if not whole:
                    program.key("alt+c")
                what = "whole round" if whole else "stopped round"
            time.sleep(2)
            if program.proc.poll() is not None:
                checks.logic(f"the course runs after {n} rounds", False)
                print(program.output()[-4000:])
                break
            mb = own_memory_mb(program.proc.pid)
            minute = (time.monotonic() - started) / 60
            samples.append((minute, what, mb))
            print(f"{minute:6.1f} min  {what:14s} {mb:7.1f} MB", flush=True)
        if program.proc.poll() is None:
            program.terminate(timeout=15)
    if len(samples) > 2:
        first = samples[1][2]
        most = max(mb for _, _, mb in samples[1:])
        print(f"after the first round {first:.1f} MB, most {most:.1f} MB, "
              f"last {samples[-1][2]:.1f} MB")
        checks.logic(f"memory within {LIMIT_MB} MB of the first round's all along",
                     most - first <= LIMIT_MB)
checks.finish()
