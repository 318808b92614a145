#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""quivel-curso --exportar as ordinary users: a second user plants a link in a shared sticky
folder (as /tmp is) pointing at a file in the first user's home, and the first user exports
to the link's name: the first user's file must stay as it was. The user's own link in the
user's own folder is still written through; root exporting over a user's file leaves it
the user's. Creates two throwaway users (needs root; skipped otherwise) and removes them.
Usage: curso_export_planted_link.py QUIVEL_CURSO"""
import os
import pwd
import subprocess
import sys
import tempfile

from recording import Checks

SKIP = 77
curso = sys.argv[1]
if os.geteuid() != 0:
    print("skipped: creating users needs root")
    sys.exit(SKIP)

users = [f"qv{os.getpid()}a", f"qv{os.getpid()}b"]


def as_user(user, *command, **options):
    return subprocess.run(["runuser", "-u", user, "--", *command], capture_output=True,
                          text=True, timeout=60, **options)


def export(user, path):
    command = [curso, "--exportar", path, "--ppm", "20", "PARIS"]
    if user == "root":
        return subprocess.run(command, capture_output=True, text=True, timeout=60)
    return as_user(user, *command)


def read(path):
    with open(path, "rb") as f:
        return f.read()


checks = Checks()
created = []
try:
    for user in users:
        subprocess.run(["useradd", "--no-create-home", "--shell", "/bin/sh", user], check=True)
        created.append(user)
    victim, planter = (pwd.getpwnam(u) for u in users)
    with tempfile.TemporaryDirectory() as tmp:
        os.chmod(tmp, 0o755)
        home = os.path.join(tmp, "home")
        shared = os.path.join(tmp, "shared")
        os.mkdir(home)
        os.mkdir(shared)
        os.chown(home, victim.pw_uid, victim.pw_gid)
        os.chmod(shared, 0o1777)
        notes = os.path.join(home, "notes.mp3")
        as_user(users[0], "sh", "-c", f"printf 'my own notes' > {notes}")

        # The second user's link, followed by the first user's export.
        link = os.path.join(shared, "l.mp3")
        as_user(users[1], "ln", "-s", notes, link)
        done = export(users[0], link)
        checks.logic("the planted link is not written through: the user's file is as it was",
                     read(notes) == b"my own notes")
        checks.logic(f"the export says it could not write ({done.returncode}: "
                     f"{done.stderr.strip()})",
                     done.returncode == 1 and "não foi possível gravar" in done.stderr)
        checks.logic("the link is still the second user's",
                     os.path.islink(link) and os.lstat(link).st_uid == planter.pw_uid)
        checks.logic("no temporary file left in the shared folder", os.listdir(shared) == ["l.mp3"])

        # Root exporting to the planted name replaces the link; the user's file is untouched.
        done = export("root", link)
        checks.logic("root replaces the planted link and not the file behind it",
                     done.returncode == 0 and not os.path.islink(link) and
                     len(read(link)) > 1000)
        checks.logic("the user's file is still as it was", read(notes) == b"my own notes")

        # The user's own link in the user's own folder is written through, as before.
        own = os.path.join(home, "latest.mp3")
        as_user(users[0], "ln", "-s", "notes.mp3", own)
        done = export(users[0], own)
        checks.logic(f"the user's own link is written through ({done.stderr.strip()})",
                     done.returncode == 0 and os.path.islink(own) and
                     read(notes) != b"my own notes")

        # Root exporting over the user's file leaves it the user's, with its mode.
        os.chmod(notes, 0o640)
        done = export("root", notes)
        facts = os.stat(notes)
        checks.logic("root's export over a user's file keeps its owner and mode",
                     done.returncode == 0 and facts.st_uid == victim.pw_uid and
                     facts.st_gid == victim.pw_gid and facts.st_mode & 0o7777 == 0o640)
finally:
    for user in created:
        subprocess.run(["userdel", user], check=False)
checks.finish()
