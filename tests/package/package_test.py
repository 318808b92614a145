#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Debian package as a packager and a desktop see it: its metadata and contents, lintian, the
desktop entry and the AppStream metainfo through their validators, and the program started
from the unpacked package under the private X server, with its icon, its window class
matching the desktop entry, and its sound stream named for the mixer.
Usage: package_test.py SOURCE_DIR (run under scripts/with-private-servers.sh)"""
import glob
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from recording import Checks  # noqa: E402

source = sys.argv[1]
# The two programs of the package: (binary, desktop id, window title, stream name, a word
# of its manual page).
PROGRAMS = [("quivel", "org.quivel.Quivel", "^QUIVEL - código Morse$", "QUIVEL", "Treino"),
            ("quivel-curso", "org.quivel.Curso", "^QUIVEL Curso$", "QUIVEL Curso", "Koch")]
checks = Checks()


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


built = run(os.path.join(source, "scripts", "package.sh"))
checks.logic("the package builds", built.returncode == 0)
if built.returncode != 0:
    print(built.stdout[-3000:], built.stderr[-3000:])
    checks.finish()
packages = glob.glob(os.path.join(source, "build", "package", "quivel_*.deb"))
checks.logic(f"one package: {packages}", len(packages) == 1)
package = packages[0]

info = run("dpkg-deb", "--info", package).stdout
print(info)
fields = {}
for line in info.splitlines():
    if ":" in line and line.startswith(" ") and not line.startswith("  "):
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
depends = fields.get("Depends", "")
checks.logic("Package is quivel", fields.get("Package") == "quivel")
for needed in ("libqt6widgets6", "libpulse0", "libc6", "fonts-liberation2",
               "qt6-translations-l10n"):
    checks.logic(f"depends on {needed}", needed in depends)
checks.logic("recommends qt6-wayland", "qt6-wayland" in fields.get("Recommends", ""))
checks.logic("section hamradio", fields.get("Section") == "hamradio")

contents = run("dpkg-deb", "--contents", package).stdout
print(contents)
files = {line.split()[-1] for line in contents.splitlines() if line}
for binary, app_id, *_ in PROGRAMS:
    for wanted in (f"./usr/bin/{binary}", f"./usr/share/applications/{app_id}.desktop",
                   f"./usr/share/icons/hicolor/scalable/apps/{app_id}.svg",
                   f"./usr/share/icons/hicolor/256x256/apps/{app_id}.png",
                   f"./usr/share/metainfo/{app_id}.metainfo.xml",
                   f"./usr/share/man/man1/{binary}.1.gz"):
        checks.logic(f"installs {wanted}", wanted in files)
for wanted in ("./usr/share/doc/quivel/copyright", "./usr/share/doc/quivel/changelog.gz"):
    checks.logic(f"installs {wanted}", wanted in files)
checks.logic("installs no test or benchmark", not any(
    ("test" in f or "bench" in f) for f in files if f.startswith("./usr/bin")))

# Debian's own package checker, at its most demanding: no error and no warning.
lintian = run("lintian", "--pedantic", "--display-info", "--display-experimental",
              "--fail-on", "error,warning", package)
print("lintian:", lintian.stdout + lintian.stderr or "(no output)")
checks.logic("lintian finds no error and no warning", lintian.returncode == 0 and not any(
    line.startswith(("E:", "W:")) for line in lintian.stdout.splitlines()))

with tempfile.TemporaryDirectory() as root:
    run("dpkg-deb", "-x", package, root, check=True)
    for binary, app_id, title, stream_name, manual_word in PROGRAMS:
        print(f"--- {binary}")
        desktop = os.path.join(root, f"usr/share/applications/{app_id}.desktop")
        validated = run("desktop-file-validate", desktop)
        print("desktop-file-validate:", validated.stdout + validated.stderr or "(no output)")
        # Hints (HamRadio could be joined by Audio or Network) are advice, not faults.
        checks.logic("the desktop entry validates, without error or warning",
                     validated.returncode == 0
                     and not any(w in validated.stdout for w in ("error:", "warning:")))
        metainfo = os.path.join(root, f"usr/share/metainfo/{app_id}.metainfo.xml")
        validated = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
        print("appstreamcli validate:", validated.stdout + validated.stderr)
        checks.logic("the metainfo validates", validated.returncode == 0)
        page = os.path.join(root, f"usr/share/man/man1/{binary}.1.gz")
        manual = run("man", "--warnings", "-l", page,
                     env=dict(os.environ, MANWIDTH="80", LANG="C.UTF-8"))
        checks.logic("the manual page renders", manual.returncode == 0
                     and manual_word in manual.stdout)
        entry = dict(line.split("=", 1) for line in open(desktop) if "=" in line)

        program = subprocess.Popen([os.path.join(root, "usr/bin", binary)],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = run("xdotool", "search", "--sync", "--onlyvisible", "--name",
                         title, timeout=20).stdout.split()[0]
            props = run("xprop", "-id", window, "WM_CLASS", "_NET_WM_ICON").stdout
            wm_class = props.splitlines()[0].split(" = ", 1)[-1]
            print("WM_CLASS:", wm_class)
            checks.logic("the window's class matches the desktop entry",
                         f'"{entry["StartupWMClass"].strip()}"' in wm_class)
            checks.logic("the window carries an icon", "_NET_WM_ICON(CARDINAL) = " in props)
            streams = []
            for _ in range(100):
                streams = json.loads(run("pactl", "-f", "json", "list", "sink-inputs").stdout)
                if streams:
                    break
                time.sleep(0.05)
            names = [(s["properties"].get("application.name"),
                      s["properties"].get("application.id"),
                      s["properties"].get("application.icon_name")) for s in streams]
            print("sound streams:", names)
            checks.logic("the sound stream names the program, its id and icon",
                         (stream_name, app_id, app_id) in names)
            program.send_signal(signal.SIGTERM)
            checks.logic("the installed program ends cleanly", program.wait(timeout=10) == 0)
        finally:
            if program.poll() is None:
                program.kill()
checks.finish()
