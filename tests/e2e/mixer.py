# SPDX-License-Identifier: MIT
"""The sound server's mixer as a user sees it: the program's streams, their volumes, and
the volume the mixer remembers for the program (what a new stream of it is given)."""
import json
import subprocess
import time

# Plays silence as QUIVEL: the server takes it for the program, by name and id.
STAND_IN = ["pacat", "--client-name=QUIVEL", "--property=application.id=org.quivel.Quivel",
            "/dev/zero"]


def is_pipewire():
    return "PipeWire" in subprocess.run(["pactl", "info"], capture_output=True, text=True).stdout


def our_streams():
    inputs = json.loads(subprocess.run(["pactl", "-f", "json", "list", "sink-inputs"],
                                       check=True, capture_output=True, text=True).stdout)
    return [i for i in inputs if i["properties"].get("application.name") == "QUIVEL"]


def percent(stream, channel):
    return stream["volume"][channel]["value"] * 100 / 65536


def wait_for_stream():
    for _ in range(100):
        streams = our_streams()
        if streams:
            return streams[0]
        time.sleep(0.05)
    raise RuntimeError("no stream of QUIVEL appeared")


def remembered_volume():
    """The volume the server gives a new stream of the program: a stand-in plays one."""
    stand_in = subprocess.Popen(STAND_IN)
    try:
        wait_for_stream()
        time.sleep(0.2)  # a session manager may give the stream its volume a moment later
        stream = wait_for_stream()
        return round(percent(stream, "front-left")), round(percent(stream, "front-right"))
    finally:
        stand_in.kill()
        stand_in.wait()
        time.sleep(0.2)


def remember_volume(volume):
    """The user sets the program's volume in the mixer, which remembers it. (PipeWire's
    session manager, WirePlumber, remembers stream volumes by itself.)"""
    if not is_pipewire():
        subprocess.run(["pactl", "load-module", "module-stream-restore", "restore_device=false"],
                       check=True, capture_output=True)
    stand_in = subprocess.Popen(STAND_IN)
    subprocess.run(["pactl", "set-sink-input-volume", str(wait_for_stream()["index"]),
                    f"{volume}%"], check=True)
    time.sleep(0.2)
    stand_in.kill()
    stand_in.wait()
