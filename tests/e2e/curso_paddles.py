#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""QUIVEL Curso's iambic paddles, keyed as a learner keys them (Z the dot paddle, X the
dash paddle, real key events through the X server), heard at the private server's sink.

Transmitir set to iambic mode B at 25 words per minute (a dot is 48 ms): the group shown
and then PARIS are keyed on the paddles, squeezes included, and in the group each K is
let go during its dot, so that only mode B's memory of the squeeze sends its last dash.
Every element is as long as the keyer makes it (a dot 48 ms, a dash three dots) and so is
every silence inside a character (one dot), to a tenth of a millisecond; the silences
between characters follow the hand; the reader reads back exactly what was keyed. Mode A
then keys the same group the same way, and each K is read as N: mode A sends no element
after the squeeze is let go. The sidetone's latency, from each character's first paddle
press (the keyer starts from rest there) to its tone at the sink, is reported beside a
straight key's, pressed in the same run, and checked. Last, PARIS keyed by hand on the
straight key is read back.

With --adapter the keys are a USB key adapter's, as it types them in keyboard mode: Left
Ctrl the dot paddle, Right Ctrl the dash paddle, and Left Ctrl the straight key.
Usage: curso_paddles.py QUIVEL_CURSO [--adapter]"""
import os
import statistics
import sys
import tempfile
import time

import accessible
from program import Keyboard, Program
from recording import MORSE_CODE, Checks, Recorder, analyze, errors_summary, retry

curso = sys.argv[1]
WPM = 25
DOT = 1.2 / WPM  # s
ADAPTER = "--adapter" in sys.argv[2:]
# The tab's default keys, by their X key symbols: paddles and the straight key.
PADDLE = {".": "Control_L", "_": "Control_R"} if ADAPTER else {".": "z", "_": "x"}
STRAIGHT = "Control_L" if ADAPTER else "space"
HAND_WPM = 15  # the straight key's PARIS, keyed by hand
LETTER_GAP = 3  # dots, between the characters the hand keys
# The tone lengths and the silences the keyer times, as the other timing tests hold them.
EXACT_MS = 0.1
# Paddle press to tone at the sink: the median as a straight key's on PulseAudio; the worst
# as the straight key's test allows on an idle machine.
LATENCY_MEDIAN_MS = 8
LATENCY_WORST_MS = 30
STRAIGHT_PRESSES = 10
# The paddles against the straight key in the same run, in recordings a few seconds apart:
# the sound service lets its timeline drift from the server's by up to 3 ms before it
# follows it (both keys sound that much later or sooner), and each recording sets the sink
# against the clock on its own.
SAME_AS_STRAIGHT_MS = 3


def paddle_states(code, let_go):
    """The paddles held from the middle of each element's mark on, chosen as a learner
    squeezes them: the next element's paddle, and the current one kept down as well while
    the keying alternates on. With let_go, a squeeze that would end the character is let
    go during the element before the last: only mode B still sends the last one."""
    paddles = [PADDLE[e] for e in code]
    n = len(paddles)
    states = []
    for k in range(n):
        state = set()
        if k + 1 < n:
            state.add(paddles[k + 1])
            if k + 2 < n and paddles[k + 2] == paddles[k] != paddles[k + 1]:
                state.add(paddles[k])
        states.append(state)
    if let_go and n >= 3 and paddles[-1] != paddles[-2] and paddles[-1] in states[-3]:
        states[-2] = set()
    return states


def sent_code(code, let_go, mode):
    """What the keyer sends for that keying: in mode A a let-go squeeze loses its last
    element."""
    if mode == "A" and let_go and paddle_states(code, True) != paddle_states(code, False):
        return code[:-1]
    return code


def until(moment):
    time.sleep(max(0.0, moment - time.monotonic()))


def key_character(keyboard, code, let_go, mode):
    """Keys one character on the paddles from rest; returns the moment of its first press
    and when the hand goes on to the next character: a letter gap after the last element
    the keyer sends."""
    held = {PADDLE[code[0]]}
    pressed = keyboard.press(PADDLE[code[0]])
    start = pressed
    for k, (element, state) in enumerate(zip(code, paddle_states(code, let_go))):
        until(start + DOT / 2)
        for paddle in sorted(state - held):  # presses first: a squeeze, not a gap
            keyboard.press(paddle)
        for paddle in sorted(held - state):
            keyboard.release(paddle)
        held = state
        start += (3 if element == "_" else 1) * DOT + DOT
    end = pressed + sum((3 if e == "_" else 1) * DOT + DOT for e in sent_code(code, let_go, mode))
    return pressed, end - DOT + LETTER_GAP * DOT


def key_text(keyboard, text, let_go, mode):
    """Keys the text's characters one after another; returns each one's first press."""
    presses = []
    for letter in text:
        pressed, next_at = key_character(keyboard, MORSE_CODE[letter], let_go, mode)
        presses.append(pressed)
        until(next_at)
    return presses


def check_keying(checks, label, tones, recorder, text, presses, codes):
    """Each tone and the silences inside characters against the keyer's rhythm, the
    silences between characters against the hand's; returns the latencies (ms) from each
    character's first press to its first tone at the sink."""
    expected = sum(len(c) for c in codes)
    checks.true(f"{label}: {expected} elements for {text}, {len(tones)} tones heard",
                len(tones) == expected)
    if len(tones) != expected:
        print(" ".join(f"{t['start']:.1f}+{t['length']:.1f}" for t in tones))
        return []
    latencies, length_errors, inside_errors, between_errors = [], [], [], []
    i = 0
    for n, (code, pressed) in enumerate(zip(codes, presses)):
        latencies.append((recorder.clock_time(tones[i]["start"]) - pressed) * 1000)
        for k, element in enumerate(code):
            want = (3 if element == "_" else 1) * DOT * 1000
            length_errors.append(tones[i]["length"] - want)
            checks.near(f"{label} {text[n]} element {k} length (ms)", tones[i]["length"], want,
                        EXACT_MS)
            if k + 1 < len(code):
                gap = tones[i + 1]["start"] - tones[i]["end"]
                inside_errors.append(gap - DOT * 1000)
                checks.near(f"{label} {text[n]} silence after element {k} (ms)", gap,
                            DOT * 1000, EXACT_MS)
            i += 1
        if n + 1 < len(codes):
            # The keyer's last element of this character ends where its rhythm from the
            # first press puts it; the next character starts at the next press.
            marks = sum((3 if e == "_" else 1) * DOT for e in code) + (len(code) - 1) * DOT
            hand = (presses[n + 1] - pressed - marks) * 1000
            gap = tones[i]["start"] - tones[i - 1]["end"]
            between_errors.append(gap - hand)
    print(f"{label}: tone length errors {errors_summary(length_errors)}")
    print(f"{label}: silences inside characters, errors {errors_summary(inside_errors)}")
    if between_errors:
        # The hand's: each character starts at its press, as late as that press's tone
        # (the latency below), so these are reported, not checked.
        print(f"{label}: silences between characters against the hand's "
              f"{errors_summary(between_errors)}")
    return latencies


def focus(program, name):
    program.centre(name)  # finds the application
    accessible.Controls.focus(accessible.find_named(program._app, name))


def shown_text(program):
    for _ in range(50):
        found = _named_starting(program._app, "Texto a transmitir: ")
        if found is not None:
            return found.get_name().removeprefix("Texto a transmitir: ").replace(" ", "")
        time.sleep(0.1)
    raise RuntimeError("no text to send on the accessibility bus")


def _named_starting(node, prefix):
    if (node.get_name() or "").startswith(prefix):
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        found = _named_starting(child, prefix) if child is not None else None
        if found is not None:
            return found
    return None


KEY_KINDS = {"straight": "Chave reta (qualquer tecla)", "A": "Manipulador iâmbico, modo A",
             "B": "Manipulador iâmbico, modo B"}


def set_key_kind(checks, program, kind):
    """Chooses the key in the Tipo box (Alt+I), by keyboard: Home the straight key, End
    mode B, End then Up mode A. The box is announced by its choice."""
    program.centre("Manipulador")  # finds the application
    program.key("alt+i")
    for _ in range(100):  # the box has the focus before the keys that choose
        boxes = [accessible.find(program._app, "combo box", name) for name in KEY_KINDS.values()]
        if any(b is not None and b.get_state_set().contains(accessible.Atspi.StateType.FOCUSED)
               for b in boxes):
            break
        time.sleep(0.02)
    for key in {"straight": ["Home"], "A": ["End", "Up"], "B": ["End"]}[kind]:
        program.key(key)
        time.sleep(0.1)
    checks.logic(f"the key is {KEY_KINDS[kind]}",
                 accessible.find(program._app, "combo box", KEY_KINDS[kind]) is not None)


def keyed_round(checks, program, keyboard, tmp, label, text, let_go, mode):
    """Keys a text on the paddles into a fresh keying, recorded; returns the latencies."""
    program.key("alt+n")
    time.sleep(0.3)
    focus(program, "Manipulador")
    path = os.path.join(tmp, f"{label}.raw")
    with Recorder(path) as recorder:
        presses = key_text(keyboard, text, let_go, mode)
    codes = [sent_code(MORSE_CODE[c], let_go, mode) for c in text]
    read = "".join(next(letter for letter, code in MORSE_CODE.items() if code == c)
                   for c in codes)
    latencies = check_keying(checks, label, analyze(path, 700)["tones"], recorder, text,
                             presses, codes)
    program.key("alt+a")
    time.sleep(0.5)
    result = program.field_text("Resultado da transmissão")
    print(f"{label}: {result.splitlines()[0] if result else '(nothing)'}")
    # The test's hand keeps its own time: a stall of this process keys something else.
    checks.true(f"{label}: the reader read {read}", result.startswith(f"Lido: {read}\n"))
    return latencies


def straight_key(checks, program, keyboard, tmp):
    """The straight key's press-to-tone latencies in the same run."""
    set_key_kind(checks, program, "straight")
    program.key("alt+n")
    time.sleep(0.3)
    focus(program, "Manipulador")
    path = os.path.join(tmp, "straight.raw")
    presses = []
    with Recorder(path) as recorder:
        for _ in range(STRAIGHT_PRESSES):
            presses.append(keyboard.press(STRAIGHT))
            time.sleep(0.1)
            keyboard.release(STRAIGHT)
            time.sleep(0.25)
    tones = analyze(path, 700)["tones"]
    checks.true(f"straight key: {STRAIGHT_PRESSES} presses, {len(tones)} tones",
                len(tones) == STRAIGHT_PRESSES)
    if len(tones) != STRAIGHT_PRESSES:
        return []
    return [(recorder.clock_time(t["start"]) - p) * 1000 for t, p in zip(tones, presses)]


def straight_reading(checks, program, keyboard):
    """PARIS keyed by hand on the straight key, standard spacing: the reader reads it."""
    program.key("alt+n")
    time.sleep(0.3)
    focus(program, "Manipulador")
    dot = 1.2 / HAND_WPM
    at = time.monotonic() + 0.2
    for n, letter in enumerate("PARIS"):
        code = MORSE_CODE[letter]
        for k, element in enumerate(code):
            until(at)
            keyboard.press(STRAIGHT)
            at += (3 if element == "_" else 1) * dot
            until(at)
            keyboard.release(STRAIGHT)
            at += dot if k + 1 < len(code) else 3 * dot
    time.sleep(0.2)
    program.key("alt+a")
    time.sleep(0.5)
    result = program.field_text("Resultado da transmissão")
    print(f"straight key PARIS: {result.splitlines()[0] if result else '(nothing)'}")
    checks.true("straight key: the reader read PARIS", result.startswith("Lido: PARIS\n"))


def attempt():
    checks = Checks()
    with tempfile.TemporaryDirectory() as tmp:
        with Program(curso, tmp, title="^QUIVEL Curso$", name="QUIVEL Curso",
                     env={"XDG_DATA_HOME": os.path.join(tmp, "data"),
                          "XDG_CONFIG_HOME": os.path.join(tmp, "config")}) as program:
            program.key("alt+t")
            time.sleep(0.3)
            set_key_kind(checks, program, "B")
            program.key("alt+v")
            program.key("ctrl+a")
            program.type(str(WPM))
            program.key("Tab")
            time.sleep(0.2)
            speed = program.field_text("Velocidade")
            checks.logic(f"the keyer's speed reads {WPM} PPM ({speed})",
                         speed.startswith(str(WPM)))
            program.key("alt+n")
            time.sleep(0.3)
            group = shown_text(program)
            print(f"group shown: {group}")
            keyboard = Keyboard()
            paddle = keyed_round(checks, program, keyboard, tmp, "mode B group", group, True,
                                 "B")
            paddle += keyed_round(checks, program, keyboard, tmp, "mode B PARIS", "PARIS",
                                  False, "B")
            set_key_kind(checks, program, "A")
            paddle += keyed_round(checks, program, keyboard, tmp, "mode A group", group, True,
                                  "A")
            straight = straight_key(checks, program, keyboard, tmp)
            straight_reading(checks, program, keyboard)
            checks.logic("ends cleanly on SIGTERM", program.terminate() == 0)
    if paddle:
        print(f"paddle press to first tone at the sink ({len(paddle)} presses): "
              f"{errors_summary(paddle)}")
        print("in order:", " ".join(f"{v:.1f}" for v in paddle))
        checks.true(f"paddle latency median within {LATENCY_MEDIAN_MS} ms "
                    f"({statistics.median(paddle):.1f})",
                    statistics.median(paddle) <= LATENCY_MEDIAN_MS)
        checks.true(f"paddle latency worst within {LATENCY_WORST_MS} ms ({max(paddle):.1f})",
                    max(paddle) <= LATENCY_WORST_MS)
    if straight:
        print(f"straight key press to tone at the sink ({len(straight)} presses): "
              f"{errors_summary(straight)}")
    if paddle and straight:
        checks.true(f"the paddles answer as quickly as the straight key (medians "
                    f"{statistics.median(paddle):.1f} and {statistics.median(straight):.1f} ms)",
                    statistics.median(paddle) <= statistics.median(straight) + SAME_AS_STRAIGHT_MS)
    return checks


retry(attempt)
