# SPDX-License-Identifier: MIT
"""The program's controls as a screen reader finds them on the accessibility bus: by role
and name, not by where they are drawn. Needs the harness's --a11y and the system's Python
(python3-gi)."""
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def application(name="QUIVEL", tries=50):
    desktop = Atspi.get_desktop(0)
    for _ in range(tries):
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        time.sleep(0.1)
    raise RuntimeError(f"{name} is not on the accessibility bus")


def find(node, role, name):
    """The first object under node with this role name ("text", "push button") and name."""
    if node.get_role_name() == role and node.get_name() == name:
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        found = find(child, role, name) if child is not None else None
        if found is not None:
            return found
    return None


def find_named(node, name, tries=50):
    """The first object under node with this name, whatever its role; waits for it a while
    (a window's controls reach the bus a moment after it is shown)."""
    for _ in range(tries):
        found = _first_named(node, name)
        if found is not None:
            return found
        time.sleep(0.1)
    raise RuntimeError(f"no control named {name!r} on the accessibility bus")


def _first_named(node, name):
    if node.get_name() == name:
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        found = _first_named(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def centre(control):
    """The screen point at the middle of a control."""
    box = Atspi.Component.get_extents(control, Atspi.CoordType.SCREEN)
    return box.x + box.width // 2, box.y + box.height // 2


class Controls:
    """The main window's controls, looked up once by their accessible names."""

    def __init__(self):
        app = application()
        for _ in range(50):
            self.text = find(app, "text", "Texto")
            self.morse = find(app, "text", "Morse")
            self.key = find(app, "text", "Chave")
            self.som = find(app, "push button", "Som")
            if None not in (self.text, self.morse, self.key, self.som):
                return
            time.sleep(0.1)
        raise RuntimeError("the main window's controls are not on the accessibility bus")

    @staticmethod
    def value(field):
        """The whole text of a field, as a screen reader reads it."""
        return Atspi.Text.get_text(field, 0, Atspi.Text.get_character_count(field))

    @staticmethod
    def focus(control):
        """Gives a control the keyboard focus; returns when the program has done so."""
        if not Atspi.Component.grab_focus(control):
            raise RuntimeError(f"{control.get_name()} did not take the focus")
        for _ in range(100):
            if control.get_state_set().contains(Atspi.StateType.FOCUSED):
                return
            time.sleep(0.01)
        raise RuntimeError(f"{control.get_name()} did not report the focus")
