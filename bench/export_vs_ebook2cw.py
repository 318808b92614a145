#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""quivel-curso --exportar beside ebook2cw, the usual Linux tool for Morse audio files, on
the same texts and the same MP3 format (rate and bit rate), in the same run: wall and CPU
time, peak memory, file size, and how far each one's tones and gaps are from the PARIS
standard. Installs ebook2cw and GNU time with apt-get when missing. Not part of ctest.

Usage: export_vs_ebook2cw.py QUIVEL_CURSO [CHARACTERS...]   (default 1000 10000)
       e.g. build/release/curso/quivel-curso 1000 10000 100000"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from recording import MORSE_CODE, analyze  # noqa: E402

import numpy  # noqa: E402
import soundfile  # noqa: E402  (python3-soundfile)

curso = os.path.abspath(sys.argv[1])
sizes = [int(n) for n in sys.argv[2:]] or [1000, 10000]
WPM, HZ = 20, 600
FORMATS = [("11025 Hz, 16 kbit/s (ebook2cw's default)", 11025, 16),
           ("48000 Hz, 32 kbit/s", 48000, 32)]

for tool, package in [("ebook2cw", "ebook2cw"), ("/usr/bin/time", "time")]:
    if not shutil.which(tool):
        subprocess.run(["apt-get", "install", "-y", "-qq", package], check=True)


def text_of(characters):
    rng = random.Random(characters)
    words = ["PARIS", "CQ", "DE", "TESTE", "MORSE", "AULA", "KOCH", "73", "QTH", "RIO"]
    out = ""
    while len(out) < characters:
        out += rng.choice(words) + " "
    return out[:characters].strip()


def measured(command, stdin_path, cwd):
    with open(stdin_path, "rb") as stdin:
        run = subprocess.run(["/usr/bin/time", "-v", *command], stdin=stdin, cwd=cwd,
                             capture_output=True, check=True)
    facts = run.stderr.decode()
    field = lambda name: re.search(rf"{name}: (.*)", facts).group(1).strip()  # noqa: E731
    wall = field(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\)").split(":")
    seconds = sum(float(p) * 60 ** i for i, p in enumerate(reversed(wall)))
    cpu = float(field("User time \\(seconds\\)")) + float(field("System time \\(seconds\\)"))
    return seconds, cpu, int(field("Maximum resident set size \\(kbytes\\)")) / 1024


def element_error(path):
    """How far each tone and gap of a file of PARIS PARIS is from the PARIS standard at WPM:
    the file decoded, each tone's start and end found where it crosses half its amplitude,
    the lengths compared with the ideal rhythm. Both programs are measured alike; where one
    keys a different rhythm, its error is what it is. Returns (worst, mean) in ms, or a
    text when the tones found are not the tones sent."""
    with soundfile.SoundFile(path) as f:
        rate = f.samplerate
        # Read to the end: an MP3's length is only an estimate until then.
        blocks = []
        while len(block := f.read(65536, dtype="int16")):
            blocks.append(block)
        samples = numpy.concatenate(blocks).tobytes()
    with tempfile.NamedTemporaryFile(suffix=".raw") as raw:
        raw.write(samples)
        raw.flush()
        tones = analyze(raw.name, HZ, rate)["tones"]
    dot = 1200 / WPM
    want = []  # [tone, gap after it]
    for w, word in enumerate(["PARIS", "PARIS"]):
        for i, letter in enumerate(word):
            if want:
                want[-1][1] = 7 * dot if i == 0 else 3 * dot
            for symbol in MORSE_CODE[letter]:
                want.append([dot if symbol == "." else 3 * dot, dot])
    if len(tones) != len(want):
        return f"{len(tones)} tones for {len(want)}"
    errors = []
    for i, (t, (length, gap)) in enumerate(zip(tones, want)):
        errors.append(abs(t["length"] - length))
        if i + 1 < len(tones):
            errors.append(abs(tones[i + 1]["start"] - t["end"] - gap))
    return max(errors), sum(errors) / len(errors)


def shown(error):
    return error if isinstance(error, str) else f"{error[0]:.2f} / {error[1]:.2f}"


n_seconds = {}
with tempfile.TemporaryDirectory() as tmp:
    for label, rate, kbps in FORMATS:
        print(f"\n## MP3 at {label}, {WPM} wpm, {HZ} Hz")
        # quivel-curso's MP3 has a constant bit rate that follows its quality: 0 gives
        # ebook2cw's 16 kbit/s below 32 kHz and 32 kbit/s from 32 kHz on.
        quality = 0
        accuracy_text = os.path.join(tmp, "paris.txt")
        with open(accuracy_text, "w") as f:
            f.write("PARIS PARIS\n")  # ebook2cw keys a last word only after a line end
        subprocess.run([curso, "--exportar", os.path.join(tmp, "q.mp3"), "--ppm", str(WPM),
                        "--hz", str(HZ), "--taxa", str(rate), "--qualidade", str(quality),
                        "--arquivo", accuracy_text], check=True)
        subprocess.run(["ebook2cw", "-w", str(WPM), "-f", str(HZ), "-s", str(rate), "-b",
                        str(kbps), "-o", "e", accuracy_text], cwd=tmp, check=True,
                       capture_output=True)
        q_error = shown(element_error(os.path.join(tmp, "q.mp3")))
        e_error = shown(element_error(os.path.join(tmp, "e0000.mp3")))
        os.remove(os.path.join(tmp, "e0000.mp3"))
        print("| characters | tool | wall s | CPU s | peak MiB | file MB | kbit/s | "
              "element error worst / mean ms |")
        print("|---|---|---|---|---|---|---|---|")
        for n in sizes:
            text = os.path.join(tmp, f"t{n}.txt")
            with open(text, "w") as f:
                f.write(text_of(n))
            ours = os.path.join(tmp, "q.mp3")
            q = measured([curso, "--exportar", ours, "--ppm", str(WPM), "--hz", str(HZ),
                          "--taxa", str(rate), "--qualidade", str(quality), "-"], text, tmp)
            q_size = os.path.getsize(ours) / 1e6
            n_seconds[n] = soundfile.info(ours).duration
            e = measured(["ebook2cw", "-w", str(WPM), "-f", str(HZ), "-s", str(rate), "-b",
                          str(kbps), "-o", "e"], text, tmp)
            e_size = sum(os.path.getsize(os.path.join(tmp, p)) for p in os.listdir(tmp)
                         if p.startswith("e0") and p.endswith(".mp3")) / 1e6
            seconds = n_seconds[n]
            for name, (wall, cpu, peak), size, error in [("quivel-curso", q, q_size, q_error),
                                                         ("ebook2cw", e, e_size, e_error)]:
                print(f"| {n} | {name} | {wall:.2f} | {cpu:.2f} | {peak:.1f} | {size:.1f} | "
                      f"{size * 8e3 / seconds:.1f} | {error} |")
            print(f"| {n} | ratio ebook2cw/quivel | {e[0] / q[0]:.2f}x | {e[1] / q[1]:.2f}x | "
                  f"{e[2] / q[2]:.2f}x | {e_size / q_size:.2f}x | | |", flush=True)
            for p in os.listdir(tmp):
                if p.startswith("e0") and p.endswith(".mp3"):
                    os.remove(os.path.join(tmp, p))
