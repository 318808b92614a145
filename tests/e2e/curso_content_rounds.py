#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""QUIVEL Curso's Palavras and Indicativos de chamada rounds play what they say: each
round is recorded at the private server's sink for some seconds and decoded by its tones
alone; every whole word heard is in the course's word or abbreviation list, and every
call sign heard has a real call sign's shape (prefix, one digit, one to three letters,
perhaps a country before a slash or /P, /M, /MM after it).
Usage: curso_content_rounds.py QUIVEL_CURSO LISTS_FOLDER"""
import os
import re
import sys
import tempfile
import time

from program import Program
from recording import Checks, Recorder, analyze

curso, lists = sys.argv[1], sys.argv[2]
# The international code, written here apart from the program's own table.
CODE = {
    "A": ".-", "B": "-...", "C": "-.-.", "D": "-..", "E": ".", "F": "..-.", "G": "--.",
    "H": "....", "I": "..", "J": ".---", "K": "-.-", "L": ".-..", "M": "--", "N": "-.",
    "O": "---", "P": ".--.", "Q": "--.-", "R": ".-.", "S": "...", "T": "-", "U": "..-",
    "V": "...-", "W": ".--", "X": "-..-", "Y": "-.--", "Z": "--..",
    "0": "-----", "1": ".----", "2": "..---", "3": "...--", "4": "....-", "5": ".....",
    "6": "-....", "7": "--...", "8": "---..", "9": "----.",
    "/": "-..-.", "?": "..--..", "=": "-...-", ",": "--..--", ".": ".-.-.-",
}
LETTER = {code: letter for letter, code in CODE.items()}
DOT = 40  # ms at 30 words per minute
CALL_SIGN = re.compile(r"^([A-Z0-9]{1,3}/)?[A-Z0-9]{1,2}[0-9][A-Z]{1,3}(/(P|M|MM))?$")


def entries(name):
    with open(os.path.join(lists, name)) as f:
        return {line.strip().upper() for line in f if line.strip() and not line.startswith("#")}


def heard_words(tones):
    """The words the tones spell: a gap over two dots parts characters, over five words."""
    words, word, code = [], "", ""
    for i, t in enumerate(tones):
        code += "." if t["length"] < 2 * DOT else "-"
        gap = tones[i + 1]["start"] - t["end"] if i + 1 < len(tones) else 1e9
        if gap > 2 * DOT:
            word += LETTER.get(code, "#")
            code = ""
        if gap > 5 * DOT:
            words.append(word)
            word = ""
    return words


def round_of(content, tmp, seconds=20):
    data = os.path.join(tmp, content)
    os.makedirs(os.path.join(data, "quivel"))
    with open(os.path.join(data, "quivel", "curso.txt"), "w") as f:
        f.write(f"QUIVEL Curso progress 2\nlesson 40\nwpm 30\neffective-wpm 30\n"
                f"frequency 700\nminutes 1\ncontent {content}\n")
    path = os.path.join(tmp, content + ".raw")
    with Program(curso, tmp, title="^QUIVEL Curso$", name="QUIVEL Curso",
                 env={"XDG_DATA_HOME": data}) as program:
        with Recorder(path):
            program.key("alt+c")
            time.sleep(seconds)
        program.key("alt+p")
    # The last word may have been cut by the stop.
    return heard_words(analyze(path, 700)["tones"])[:-1]


checks = Checks()
with tempfile.TemporaryDirectory() as tmp:
    words = round_of("palavras", tmp)
    print("Palavras:", " ".join(words))
    known = entries("palavras.txt") | entries("abreviaturas.txt")
    checks.logic("a Palavras round was heard", len(words) >= 8)
    checks.logic("every word heard is in the course's lists",
                 all(word in known for word in words))
    checks.logic("the words are not five-character groups",
                 any(len(word) != 5 for word in words))

    calls = round_of("indicativos", tmp)
    print("Indicativos:", " ".join(calls))
    checks.logic("an Indicativos round was heard", len(calls) >= 5)
    checks.logic("every call sign heard has a real call sign's shape",
                 all(CALL_SIGN.match(call) for call in calls))
    prefixes = entries("prefixos.txt")
    # The station's own call is the longest part; a country before it or /P after it
    # are the other parts.
    checks.logic("every call sign opens with a listed prefix",
                 all(any(max(call.split("/"), key=len).startswith(p) for p in prefixes)
                     for call in calls))
checks.finish()
