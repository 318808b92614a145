#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""quivel-curso --exportar cut off: TERM, INT or HUP during an export leave the earlier file
whole and no temporary beside it; what a SIGKILL leaves is removed by the next export
there; a reader that closes the pipe early ends the export with a message and status 1;
/dev/stdout into a pipe and a named pipe are written directly; a split export on a disk
that fills up (a small tmpfs, mounted when root) leaves the earlier set of parts whole.
Usage: curso_export_interrupted.py QUIVEL_CURSO"""
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

from recording import Checks

curso = sys.argv[1]
checks = Checks()
LONG_TEXT = " ".join(["PARIS"] * 3000)  # two and a half hours at 20 wpm


def temporaries(folder):
    """The hidden files an export writes to until the sound is whole."""
    return [n for n in os.listdir(folder) if n.startswith(".")]


def start_long_export(path, text_file):
    return subprocess.Popen([curso, "--exportar", path, "--ppm", "20", "--arquivo", text_file],
                            stderr=subprocess.PIPE)


def wait_for_temporary(folder, export):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and export.poll() is None:
        if temporaries(folder):
            return True
        time.sleep(0.01)
    return False


with tempfile.TemporaryDirectory() as tmp:
    text_file = os.path.join(tmp, "text.txt")
    with open(text_file, "w") as f:
        f.write(LONG_TEXT)

    # Ended by a signal that can be caught: the earlier file whole, nothing beside it.
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        folder = os.path.join(tmp, sig.name)
        os.mkdir(folder)
        lesson = os.path.join(folder, "lesson.ogg")
        with open(lesson, "w") as f:
            f.write("earlier")
        export = start_long_export(lesson, text_file)
        started = wait_for_temporary(folder, export)
        time.sleep(0.3)  # well into the writing
        export.send_signal(sig)
        export.communicate(timeout=30)
        checks.logic(f"{sig.name}: the export was under way", started)
        checks.logic(f"{sig.name}: ended by the signal ({export.returncode})",
                     export.returncode == -sig)
        checks.logic(f"{sig.name}: no temporary left ({os.listdir(folder)})",
                     sorted(os.listdir(folder)) == ["lesson.ogg"])
        with open(lesson) as f:
            checks.logic(f"{sig.name}: the earlier file is whole", f.read() == "earlier")

    # SIGKILL cannot be caught: its temporary goes at the next export in that folder.
    folder = os.path.join(tmp, "SIGKILL")
    os.mkdir(folder)
    export = start_long_export(os.path.join(folder, "lesson.ogg"), text_file)
    wait_for_temporary(folder, export)
    export.kill()
    export.communicate(timeout=30)
    left = temporaries(folder)
    subprocess.run([curso, "--exportar", os.path.join(folder, "other.ogg"), "--ppm", "20",
                    "PARIS"], check=True, capture_output=True, timeout=60)
    checks.logic(f"SIGKILL left {left}; the next export there removed it "
                 f"({os.listdir(folder)})", len(left) == 1 and temporaries(folder) == [])

    # A reader that stops early: a message and status 1, in every format a pipe takes.
    for fmt in ("flac", "ogg", "opus", "mp3"):
        export = subprocess.Popen([curso, "--exportar", "-", "--formato", fmt, "--ppm", "20",
                                   "--arquivo", text_file],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        export.stdout.read(100)
        export.stdout.close()
        _, said = export.communicate(timeout=60)
        said = said.decode()
        checks.logic(f"{fmt} into a pipe closed early: status 1 ({export.returncode})",
                     export.returncode == 1)
        checks.logic(f"{fmt}: says the output was closed ({said.strip()})",
                     "a saída foi fechada antes do fim" in said)

    # /dev/stdout into a pipe, and a named pipe, take the sound directly.
    done = subprocess.run([curso, "--exportar", "/dev/stdout", "--formato", "ogg", "--ppm", "20",
                           "PARIS"], capture_output=True, timeout=60)
    checks.logic(f"/dev/stdout into a pipe: written ({done.stderr.decode().strip()})",
                 done.returncode == 0 and done.stdout[:4] == b"OggS")
    fifo = os.path.join(tmp, "pipe.ogg")
    os.mkfifo(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
    reader.start()
    done = subprocess.run([curso, "--exportar", fifo, "--formato", "ogg", "--ppm", "20", "PARIS"],
                          capture_output=True, timeout=60)
    reader.join(timeout=60)
    checks.logic(f"a named pipe: written ({done.stderr.decode().strip()})",
                 done.returncode == 0 and got and got[0][:4] == b"OggS")

    # A split export that fills the disk on its second part: the earlier set stays whole.
    if os.geteuid() != 0:
        print("skipped: the split on a full disk needs root to mount a small tmpfs")
    else:
        sizes = os.path.join(tmp, "sizes")
        os.mkdir(sizes)
        split = ["--ppm", "20", "--formato", "flac", "--dividir", "1", " ".join(["PARIS"] * 60)]
        subprocess.run([curso, "--exportar", os.path.join(sizes, "aula.flac"), *split],
                       check=True, capture_output=True, timeout=60)
        part = [os.path.getsize(os.path.join(sizes, f"aula-{i}.flac")) for i in (1, 2, 3)]
        disk = os.path.join(tmp, "disk")
        os.mkdir(disk)
        room = part[0] + part[1] // 2 + 64 * 1024
        if subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={room}", "tmpfs", disk]).returncode:
            print("skipped: cannot mount a tmpfs here")
        else:
            try:
                for i in (1, 2, 3):
                    with open(os.path.join(disk, f"aula-{i}.flac"), "w") as f:
                        f.write(f"old part {i}")
                done = subprocess.run([curso, "--exportar", os.path.join(disk, "aula.flac"),
                                       *split], capture_output=True, text=True, timeout=60)
                checks.logic(f"the full disk fails the export ({done.stderr.strip()})",
                             done.returncode == 1 and "o disco está cheio" in done.stderr and
                             "nenhuma parte foi gravada" in done.stderr)
                for i in (1, 2, 3):
                    with open(os.path.join(disk, f"aula-{i}.flac"), "rb") as f:
                        checks.logic(f"part {i} is the earlier one",
                                     f.read() == f"old part {i}".encode())
                checks.logic(f"no temporary left ({os.listdir(disk)})", temporaries(disk) == [])
            finally:
                subprocess.run(["umount", disk])
checks.finish()
