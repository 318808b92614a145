#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The real program as a screen reader and a window manager see it: the titles the window
manager shows, the names, roles and values on the accessibility bus (AT-SPI) for every
control of both windows, the verdict and the no-sound notice announced, and Qt's own context menu in
Portuguese. Usage: program_accessibility.py QUIVEL"""
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from program import TEXT_FIELD, Program, visible_windows, xdotool  # noqa: E402
from recording import Checks  # noqa: E402

quivel = sys.argv[1]
checks = Checks()

MAIN_WINDOW = [
    ("frame", "QUIVEL - código Morse"),
    ("text", "Texto"), ("text", "Morse"), ("text", "Chave"),
    ("spin button", "ms"), ("spin button", "Frequência (Hz)"),
    ("push button", "Som"), ("push button", "Treino"),
    ("label", "Texto:"), ("label", "Morse:"), ("label", "Chave:"), ("label", "ms:"),
    ("label", "Frequência (Hz):"),
]
TRAINING_WINDOW = [
    ("dialog", "Treinar"), ("panel", "Incluir"), ("panel", "Resposta"),
    ("radio button", "Letras"), ("radio button", "Letras e Números"),
    ("radio button", "Letras, Números e Pontuação"), ("push button", "Não sei"),
]


def window_titles(window):
    """The title the window manager shows (_NET_WM_NAME) and the older WM_NAME."""
    out = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME", "WM_NAME"],
                         capture_output=True, text=True, check=True).stdout
    return [line.split(" = ", 1)[1].strip().strip('"') for line in out.splitlines()
            if " = " in line]


def application():
    desktop = Atspi.get_desktop(0)
    for _ in range(50):
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == "QUIVEL":
                return app
        time.sleep(0.1)
    return None


def tree(node, depth=0, lines=None):
    """Every accessible object under node as (role, name, description, depth)."""
    lines = [] if lines is None else lines
    lines.append((node.get_role_name(), node.get_name(), node.get_description(), depth, node))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            tree(child, depth + 1, lines)
    return lines


def show(lines):
    for role, name, description, depth, _ in lines:
        extra = f"  ({description})" if description else ""
        print(f"    {'  ' * depth}{role} \"{name}\"{extra}")


def check_controls(lines, expected, what):
    present = {(role, name) for role, name, *_ in lines}
    for role, name in expected:
        checks.logic(f"{what}: {role} \"{name}\"", (role, name) in present)
    for role, name, *_ in lines:
        if role in ("text", "spin button", "push button", "radio button"):
            checks.logic(f"{what}: the {role} has a name", bool(name))


def value_of(lines, name):
    for role, n, _, _, node in lines:
        if role == "spin button" and n == name:
            return Atspi.Value.get_current_value(node)
    return None


def run_loop_while(step, seconds):
    """Runs the GLib loop (which delivers AT-SPI events) for a while after step()."""
    loop = GLib.MainLoop()
    GLib.timeout_add(100, lambda: (step(), False)[1])
    GLib.timeout_add(int(seconds * 1000), lambda: (loop.quit(), False)[1])
    loop.run()


def announced(steps, seconds):
    """What the program announces (a notification shown, which screen readers speak) while
    each step runs in turn, each followed by `seconds` of the GLib loop."""
    said = []

    def on_showing(event):
        source = event.source
        if event.detail1 and source is not None and source.get_role_name() == "notification":
            said.append(source.get_name())

    listener = Atspi.EventListener.new(on_showing)
    listener.register("object:state-changed:showing")
    for step in steps:
        run_loop_while(step, seconds)
    listener.deregister("object:state-changed:showing")
    return said


with tempfile.TemporaryDirectory() as tmp, Program(quivel, tmp) as program:
    titles = window_titles(program.window)
    checks.logic(f"the main window's title as shown: {titles}",
                 titles == ["QUIVEL - código Morse"] * 2)

    app = application()
    checks.logic("QUIVEL is on the accessibility bus", app is not None)
    if app is None:
        checks.finish()
    lines = tree(app)
    print("  the main window as a screen reader reads it:")
    show(lines)
    check_controls(lines, MAIN_WINDOW, "main window")
    checks.logic("the element length reads 100", value_of(lines, "ms") == 100)
    checks.logic("the frequency reads 800", value_of(lines, "Frequência (Hz)") == 800)

    # No sound server answers (this test runs without one): a notice says so from the
    # start, to a screen reader too, and a sound asked for leaves the focus in the field.
    NO_SOUND = "Sem som: nenhum servidor de som responde."
    program.click(TEXT_FIELD)
    run_loop_while(lambda: (program.type("e"), program.key("Return")), 1.5)
    lines = tree(app)
    checks.logic("without sound a notice is shown in the window",
                 any(role == "label" and name == NO_SOUND for role, name, *_ in lines))
    checks.logic("and was announced", any(role == "notification" and name == NO_SOUND
                                          for role, name, *_ in lines))
    focused = [name for role, name, _, _, node in lines
               if node.get_state_set().contains(Atspi.StateType.FOCUSED)]
    checks.logic(f"the focus stays in the text field ({focused})", focused == ["Texto"])

    # Qt's own context menu of the text field. A popup is not a child of the application on
    # the bus; a screen reader meets it as it is shown, as here.
    menus = []

    def on_showing(event):
        source = event.source
        if event.detail1 and source is not None and source.get_role_name() == "popup menu":
            menus.append(source)

    listener = Atspi.EventListener.new(on_showing)
    listener.register("object:state-changed:showing")
    run_loop_while(lambda: program.click(TEXT_FIELD, button=3), 1.0)
    listener.deregister("object:state-changed:showing")
    items = [name for role, name, *_ in tree(menus[-1]) if role == "menu item"] if menus else []
    print(f"  context menu: {items}")
    checks.logic("the context menu is in Portuguese",
                 any(n.startswith("Copiar") for n in items)
                 and any(n.startswith("Colar") for n in items)
                 and not any(n.startswith(("Copy", "Paste", "Undo")) for n in items))
    program.key("Escape")
    time.sleep(0.2)

    program.key("alt+t")
    dialogs = []
    for _ in range(50):
        dialogs = visible_windows("Treinar")
        if dialogs:
            break
        time.sleep(0.1)
    checks.logic("Alt+T opened the training window", len(dialogs) == 1)
    if dialogs:
        titles = window_titles(dialogs[0])
        checks.logic(f"the training window's title as shown: {titles}",
                     titles == ["Treinar"] * 2)
        xdotool("windowfocus", "--sync", dialogs[0])
    time.sleep(0.3)
    lines = tree(app)
    print("  with the training window open:")
    show([line for line in lines if line[3] >= 1 and line[0] != "menu item"])
    check_controls(lines, TRAINING_WINDOW, "training window")

    # The verdict: a wrong answer twice, each announced; then the answer shown by Não sei.
    # The learner answers once the character has been heard: a key typed while it plays
    # (on opening, and again after a wrong answer) is not an answer. So the first step only
    # listens, and each step waits out the replay, with room for a busy machine.
    said = announced([lambda: None] + [lambda: program.key("numbersign")] * 2 +
                     [lambda: program.key("Return")], 4.0)
    print(f"  announced: {said}")
    checks.logic("each wrong answer is announced as \"Errado\"", said.count("Errado") >= 2)
    checks.logic("the answer shown is announced", any(n.startswith("Era ") for n in said))

    program.key("Escape")
    time.sleep(0.3)
    checks.logic("ends cleanly on SIGTERM", program.terminate() == 0)

checks.finish()
