# SPDX-License-Identifier: MIT
"""The sound server's mixer as a user sees it: the program's streams, their volumes, and
the volume the mixer remembers for the program (what a new stream of it is given)."""
import json
import subprocess
import time

# The programs as the mixer knows them: by name, with their desktop ids.
PROGRAMS = {"QUIVEL": "org.quivel.Quivel", "QUIVEL Curso": "org.quivel.Curso"}


def stand_in(name="QUIVEL"):
    """Plays silence as the program `name`: the server takes it for the program, by name
    and id."""
    return ["pacat", f"--client-name={name}", f"--property=application.id={PROGRAMS[name]}",
            "/dev/zero"]


def is_pipewire():
    return "PipeWire" in subprocess.run(["pactl", "info"], capture_output=True, text=True).stdout


def our_streams(name="QUIVEL"):
    inputs = json.loads(subprocess.run(["pactl", "-f", "json", "list", "sink-inputs"],
                                       check=True, capture_output=True, text=True).stdout)
    return [i for i in inputs if i["properties"].get("application.name") == name]


def percent(stream, channel):
    return stream["volume"][channel]["value"] * 100 / 65536


def wait_for_stream(name="QUIVEL"):
    for _ in range(100):
        streams = our_streams(name)
        if streams:
            return streams[0]
        time.sleep(0.05)
    raise RuntimeError(f"no stream of {name} appeared")


def remembered_volume(name="QUIVEL"):
    """The volume the server gives a new stream of the program: a stand-in plays one."""
    player = subprocess.Popen(stand_in(name))
    try:
        wait_for_stream(name)
        time.sleep(0.2)  # a session manager may give the stream its volume a moment later
        stream = wait_for_stream(name)
        return round(percent(stream, "front-left")), round(percent(stream, "front-right"))
    finally:
        player.kill()
        player.wait()
        time.sleep(0.2)


def remember_volume(volume, name="QUIVEL"):
    """The user sets the program's volume in the mixer, which remembers it. (PipeWire's
    session manager, WirePlumber, remembers stream volumes by itself.)"""
    if not is_pipewire() and not stream_restore_loaded():
        subprocess.run(["pactl", "load-module", "module-stream-restore", "restore_device=false"],
                       check=True, capture_output=True)
    player = subprocess.Popen(stand_in(name))
    subprocess.run(["pactl", "set-sink-input-volume", str(wait_for_stream(name)["index"]),
                    f"{volume}%"], check=True)
    time.sleep(0.2)
    player.kill()
    player.wait()


def stream_restore_loaded():
    modules = subprocess.run(["pactl", "list", "short", "modules"], capture_output=True,
                             text=True).stdout
    return "module-stream-restore" in modules
