#!/usr/bin/env python3
"""Which files of a clang-tidy run need checking again (scripts/check-tidy.sh).

A file passes again without being checked when its preprocessed text (the file and every header
it includes, as its compile command reads them), the .clang-tidy file, the clang-tidy version and
the extra arguments are what they were at a run where it passed. Passes are kept as empty files
named by a hash of all that; warnings are never kept.

  tidy-cache.py todo ROOT BUILD CACHE LIST JOBS [EXTRA...]
      LIST names the files (one per line). Writes LIST.todo (the files to check) and LIST.keys
      ("file hash" for each of them whose hash could be made).
The caller remembers a pass by creating the empty file CACHE/hash.
"""
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys


def todo(root, build, cache, listing, jobs, extra):
    files = [f for f in open(listing).read().split("\n") if f]
    commands = {}
    for entry in json.load(open(os.path.join(root, build, "compile_commands.json"))):
        name = os.path.relpath(os.path.normpath(os.path.join(entry["directory"], entry["file"])), root)
        commands[name] = entry
    common = hashlib.sha256()
    common.update(open(os.path.join(root, ".clang-tidy"), "rb").read())
    common.update(subprocess.run(["clang-tidy", "--version"], capture_output=True, check=False).stdout)
    common.update("\0".join(extra).encode())

    def key(name):
        entry = commands.get(name)
        if entry is None:
            return name, None
        args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        command, skip = [], False
        for arg in args:
            if skip:
                skip = False
            elif arg in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
            elif arg not in ("-c", "-MD", "-MMD"):
                command.append(arg)
        # Without line markers the text does not depend on the folder the clone is in.
        run = subprocess.run(command + ["-E", "-P"], cwd=entry["directory"], capture_output=True, check=False)
        if run.returncode != 0:
            return name, None
        digest = common.copy()
        digest.update(name.encode() + b"\0" + run.stdout)
        return name, digest.hexdigest()

    left, keys = [], []
    with concurrent.futures.ThreadPoolExecutor(max(1, int(jobs))) as pool:
        for name, digest in pool.map(key, files):
            if digest and os.path.exists(os.path.join(cache, digest)):
                continue
            left.append(name)
            if digest:
                keys.append(f"{name} {digest}")
    with open(listing + ".todo", "w") as out:
        out.write("".join(f"{name}\n" for name in left))
    with open(listing + ".keys", "w") as out:
        out.write("".join(f"{line}\n" for line in keys))


def main():
    if len(sys.argv) >= 7 and sys.argv[1] == "todo":
        todo(*sys.argv[2:7], sys.argv[7:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
