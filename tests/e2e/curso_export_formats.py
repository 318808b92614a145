#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""quivel-curso --exportar in the formats learners' players take, from any text: an Ogg
Vorbis and an MP3 file decoded back (by libsndfile, through python3-soundfile) keep every
tone and gap within the codec's resolution; text from standard input and from a Latin-1
file, accents and prosigns; the audio piped to standard output; a long export in little
memory. Usage: curso_export_formats.py QUIVEL_CURSO"""
import io
import os
import resource
import subprocess
import sys
import tempfile

import soundfile

from recording import MORSE_CODE, Checks, analyze

curso = sys.argv[1]
CODES = {**MORSE_CODE, "<AR>": "._._.", "<SK>": "..._._", "=": "_..._"}


def rhythm(words, c):
    """(tone, gap after it) in ms at c wpm from the PARIS standard; each word is a list of
    keyed characters (a prosign is one)."""
    dot = 1200 / c
    out = []
    for word in words:
        if out:
            out[-1][1] = 7 * dot
        for i, letter in enumerate(word):
            if i:
                out[-1][1] = 3 * dot
            for symbol in CODES[letter]:
                out.append([dot if symbol == "." else 3 * dot, dot])
    return out


def check_tones(checks, what, data, rate, hz, want, tolerance_ms):
    """Decodes `data` (a whole sound file), finds its tones and checks them against `want`."""
    with soundfile.SoundFile(io.BytesIO(data)) as f:
        got_rate, channels = f.samplerate, f.channels
        # Read to the end: a constant-rate MP3 without an info frame (as ebook2cw writes
        # them too) tells its length only as an estimate from its size.
        samples = bytearray()
        block = bytearray(2 * 65536)
        while (got := f.buffer_read_into(block, dtype="int16")) > 0:
            samples += block[:2 * got]
    checks.logic(f"{what}: mono at {rate} Hz (got {channels} at {got_rate})",
                 (channels, got_rate) == (1, rate))
    with tempfile.NamedTemporaryFile(suffix=".raw") as raw:
        raw.write(samples)
        raw.flush()
        tones = analyze(raw.name, hz, rate)["tones"]
    checks.logic(f"{what}: {len(want)} tones (got {len(tones)})", len(tones) == len(want))
    for i, (t, (length, gap)) in enumerate(zip(tones, want)):
        checks.near(f"{what}: tone {i}", t["length"], length, tolerance_ms)
        if i + 1 < len(tones):
            checks.near(f"{what}: gap after tone {i}", tones[i + 1]["start"] - t["end"], gap,
                        tolerance_ms)


def export(*args, text=None):
    return subprocess.run([curso, "--exportar", *args], input=text, capture_output=True,
                          check=False)


checks = Checks()
with tempfile.TemporaryDirectory() as tmp:
    # 3,000 words at 5 wpm (10 hours) into /dev/null: the memory stays small. Measured
    # first, as the peak of all children so far.
    run = subprocess.run([curso, "--exportar", "/dev/null", "--formato", "flac", "--ppm", "5",
                          "--taxa", "8000", "-"], input=b"PARIS " * 3000, capture_output=True)
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    checks.logic(f"10 hours exported: exit 0 ({run.stderr.decode()!r})", run.returncode == 0)
    checks.logic(f"peak memory {peak / 1024:.1f} MiB <= 32 MiB", peak <= 32 * 1024)
    # MP3 is encoded in pieces on every core; band noise never falls silent, so the pieces
    # go on one encoder for the whole 10 minutes, and still none may be kept once written.
    run = subprocess.run([curso, "--exportar", "/dev/null", "--formato", "mp3", "--ppm", "20",
                          "--ruido", "10", "-"], input=b"PARIS " * 200, capture_output=True)
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    checks.logic(f"noisy MP3 exported: exit 0 ({run.stderr.decode()!r})", run.returncode == 0)
    checks.logic(f"peak memory with MP3 and noise {peak / 1024:.1f} MiB <= 32 MiB",
                 peak <= 32 * 1024)
    # Lossy codecs blur an edge by a fraction of a millisecond; at 48 kHz a frame is 0.02 ms.
    for name, tolerance in [("aula.ogg", 0.5), ("aula.mp3", 0.5), ("aula.opus", 0.5),
                            ("aula.flac", 0.05)]:
        path = os.path.join(tmp, name)
        run = export(path, "--ppm", "20", "--hz", "700", "PARIS", "KM")
        checks.logic(f"{name}: written ({run.stderr.decode()})", run.returncode == 0)
        with open(path, "rb") as f:
            check_tones(checks, name, f.read(), 48000, 700,
                        rhythm([list("PARIS"), list("KM")], 20), tolerance)

    # Standard input: accents and ç fold to their letters, prosigns key as one character,
    # a line break and a tab are word gaps, "!" is left out with one line naming it.
    run = export("-", "--formato", "ogg", "--ppm", "25", "--hz", "800", "-",
                 text="Ação!\n<AR>\té <sk>".encode())
    checks.logic(f"stdin to a pipe: exit 0 ({run.stderr.decode()!r})", run.returncode == 0)
    checks.logic("stdin: '!' named once", run.stderr.decode().count("«!»") == 1)
    check_tones(checks, "stdin, piped out", run.stdout, 48000, 800,
                rhythm([list("ACAO"), ["<AR>"], ["E"], ["<SK>"]], 25), 0.5)

    # A Latin-1 file, written with --taxa and read back at that rate.
    text_file = os.path.join(tmp, "texto.txt")
    with open(text_file, "wb") as f:
        f.write("ÉS <BT> OK".encode("latin-1"))
    path = os.path.join(tmp, "latin1.mp3")
    run = export(path, "--ppm", "15", "--taxa", "22050", "--hz", "600", "--arquivo", text_file)
    checks.logic(f"Latin-1 file: exit 0, nothing left out ({run.stderr.decode()!r})",
                 run.returncode == 0 and run.stderr == b"")
    with open(path, "rb") as f:
        check_tones(checks, "Latin-1 file at 22050 Hz", f.read(), 22050, 600,
                    rhythm([list("ES"), ["="], list("OK")], 15), 0.7)
    with soundfile.SoundFile(path) as f:
        title = f.title
    checks.logic(f"the title names the speed: {title!r}", "15 PPM" in title)

    # WAV into a pipe cannot be finished: said at once, with what works.
    run = export("-", "--ppm", "20", "E", text=None)
    checks.logic("WAV into a pipe is refused with a way out",
                 run.returncode == 1 and b"--formato" in run.stderr)

checks.finish()
