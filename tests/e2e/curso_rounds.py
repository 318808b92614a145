#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""QUIVEL Curso as a learner uses it, by keyboard alone, its controls found by the names a
screen reader announces, its sound recorded at the private server's sink.

A copying round of lesson 1 at 20 words per minute, effective 10: every tone and gap heard
as the PARIS standard and the ARRL's Farnsworth formula make it; the learner types what
was heard with one character wrong; the score says so, offers lesson 2, and lesson 2 is
kept in the data folder. Then a sending round: the learner keys the group shown at 15
words per minute, each press heard as one tone, and the course reads the group back.
Usage: curso_rounds.py QUIVEL_CURSO"""
import os
import sys
import tempfile
import time

import accessible
from program import Keyboard, Program
from recording import Checks, Recorder, analyze

curso = sys.argv[1]
CODES = {"K": "_._", "M": "__", "U": ".._"}
LETTERS = {code: letter for letter, code in CODES.items()}
DOT, CHAR_GAP, WORD_GAP = 60, 3 * 4140 / 19, 7 * 4140 / 19  # ms, at 20 wpm effective 10


def heard_text(tones):
    """The text the tones spell, parting characters and words by the gaps."""
    text, code = "", ""
    for i, t in enumerate(tones):
        code += "." if t["length"] < 2 * DOT else "_"
        if i + 1 == len(tones):
            break
        gap = tones[i + 1]["start"] - t["end"]
        if gap > 2 * DOT:
            text += LETTERS.get(code, "?")
            code = ""
            if gap > (CHAR_GAP + WORD_GAP) / 2:
                text += " "
    return text + LETTERS.get(code, "?")


def text_of(program, name):
    return program.field_text(name)


def named_starting(app, prefix, tries=50):
    """The first object whose accessible name starts with prefix."""
    for _ in range(tries):
        stack = [app]
        while stack:
            node = stack.pop()
            if (node.get_name() or "").startswith(prefix):
                return node
            stack.extend(c for c in (node.get_child_at_index(i)
                                     for i in range(node.get_child_count())) if c)
        time.sleep(0.1)
    raise RuntimeError(f"no control named {prefix!r}... on the accessibility bus")


def wait_for_button(program, name, seconds):
    """Whether a button of that name is there within `seconds`: looked for every 5 s only,
    since a walk of the whole window keeps the program's thread busy answering it."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        time.sleep(5)
        if accessible.find(program._app, "push button", name) is not None:
            return True
    return False


checks = Checks()
with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "data")
    with Program(curso, tmp, title="^QUIVEL Curso$", name="QUIVEL Curso",
                 env={"XDG_DATA_HOME": data}) as program:
        for name in ("Lição", "Velocidade (PPM)", "Velocidade efetiva (PPM)",
                     "Tom (Hz)", "Duração (min)", "Sua cópia (digite o que ouvir)", "Resultado da cópia",
                     "Manipulador", "Resultado da transmissão"):
            program.centre(name)  # fails when no control has the name
        # A combo box is announced by its choice, after its label.
        checks.logic("the content offers groups first", accessible.find(
            program._app, "combo box", "Grupos de cinco da lição") is not None)
        checks.logic("the first lesson's characters are shown",
                     accessible.find(program._app, "label", "K M") is not None)

        # Copying.
        path = os.path.join(tmp, "round.raw")
        with Recorder(path):
            program.key("alt+c")
            time.sleep(2)
            checks.logic("Começar became Parar",
                         accessible.find(program._app, "push button", "Parar") is not None)
            checks.logic("the round ended by itself after its minute",
                         wait_for_button(program, "Começar", 75))
        tones = analyze(path, 700)["tones"]
        heard = heard_text(tones)
        print(f"heard {len(tones)} tones: {heard}")
        groups = heard.split()
        checks.logic("five-character groups of K and M", groups and all(
            len(g) == 5 and set(g) <= {"K", "M"} for g in groups))
        dots = [t["length"] for t in tones if t["length"] < 2 * DOT]
        dashes = [t["length"] for t in tones if t["length"] >= 2 * DOT]
        gaps = [b["start"] - a["end"] for a, b in zip(tones, tones[1:])]
        checks.near("longest dot-length error", max(abs(d - DOT) for d in dots), 0, 0.1)
        checks.near("longest dash-length error", max(abs(d - 3 * DOT) for d in dashes), 0, 0.1)
        checks.near("longest gap error", max(min(abs(g - want) for want in (DOT, CHAR_GAP,
                                                                           WORD_GAP))
                                             for g in gaps), 0, 0.1)
        checks.logic("Farnsworth gaps between characters and words were heard",
                     any(abs(g - CHAR_GAP) < 1 for g in gaps)
                     and any(abs(g - WORD_GAP) < 1 for g in gaps))

        letters = heard.replace(" ", "")
        wrong = ("M" if letters[0] == "K" else "K") + heard[1:]
        program.key("alt+s")
        program.type(wrong.lower())
        program.key("alt+o")
        time.sleep(0.5)
        result = text_of(program, "Resultado da cópia")
        print(result)
        n = len(letters)
        percent = f"{100 * (n - 1) / n:.1f}".replace(".", ",")
        checks.logic(f"the score counts one error in {n}",
                     f"{n - 1} de {n} enviados certos: nota {percent} %" in result)
        checks.logic("the verdict comes first", result.lstrip().startswith("Aprovado!"))
        checks.logic("the error is told for its character",
                     f"{letters[0]}: 1 de {letters.count(letters[0])} errados" in result)
        checks.logic("lesson 2 is offered", "A lição 2 acrescenta U" in result)
        program.key("alt+p")
        time.sleep(0.5)
        checks.logic("the next lesson's characters are shown",
                     accessible.find(program._app, "label", "K M U") is not None)
        with open(os.path.join(data, "quivel", "curso.txt")) as f:
            kept = f.read()
        checks.logic("lesson 2 is kept in the data folder", "lesson 2\n" in kept)

        # Sending.
        program.key("alt+t")
        time.sleep(0.3)
        program.key("alt+n")
        time.sleep(0.3)
        group_node = named_starting(program._app, "Texto a transmitir: ")
        group = group_node.get_name().removeprefix("Texto a transmitir: ").replace(" ", "")
        print(f"group to send: {group}")
        checks.logic("a group of the lesson's characters", len(group) == 5
                     and set(group) <= {"K", "M", "U"})
        program.key("alt+m")
        time.sleep(0.3)
        keyboard = Keyboard()
        dot = 0.080  # 15 words per minute
        path = os.path.join(tmp, "sent.raw")
        with Recorder(path):
            for letter in group:
                for i, symbol in enumerate(CODES[letter]):
                    keyboard.press("space")
                    time.sleep(dot if symbol == "." else 3 * dot)
                    keyboard.release("space")
                    time.sleep(dot if i + 1 < len(CODES[letter]) else 3 * dot)
            time.sleep(0.3)
        elements = sum(len(CODES[letter]) for letter in group)
        keyed = analyze(path, 700)["tones"]
        checks.logic(f"each of the {elements} presses was heard as one tone ({len(keyed)})",
                     len(keyed) == elements)
        program.key("alt+a")
        time.sleep(0.5)
        result = text_of(program, "Resultado da transmissão")
        print(result)
        checks.logic("the course read the group", f"Lido: {group}" in result)
        checks.logic("every character right", "Caracteres certos: 5 de 5" in result)
        checks.logic("the sender's speed is told", "PPM" in result)
        checks.logic("ends cleanly on SIGTERM", program.terminate() == 0)
checks.finish()
