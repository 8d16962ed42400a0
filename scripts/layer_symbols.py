#!/usr/bin/env python3
"""Lists the calls that run up the stack of source folders.

Each source folder is a static library (`vl_<folder>`). A library may use
what its own folder and the folders below it define; it reaches a higher
one only through a hook or a manager, which leave no symbol behind. A
function of a higher folder called through a declaration written by hand
compiles, and links wherever the whole stack is linked, so only the
libraries themselves show it: this tool reads each library's symbol table
with nm and lists every symbol a library uses but does not define that only
a library above it defines. Symbols no library of the stack defines (the C
and C++ runtime, SDL, the sanitizers) are not the stack's concern.

  scripts/layer_symbols.py --nm nm --order "platform core ..." \\
      platform=build/test/libvl_platform.a core=build/test/libvl_core.a ...

It exits 1 when there is any such use, 2 when a library cannot be read,
0 when the stack is clean.
"""

import argparse
import re
import shutil
import subprocess
import sys
from collections import defaultdict

# nm's letters for a symbol an object needs from elsewhere. A weak undefined
# symbol (w, v) is not needed: the link leaves it null when nobody defines it.
UNDEFINED = {"U"}
NOT_DEFINED = {"U", "w", "v"}


def parse_nm(text):
    """nm -P -g output -> (defined, undefined) sets of symbol names."""
    defined, undefined = set(), set()
    for line in text.splitlines():
        line = line.rstrip()
        # Archive members are headed `lib.a[member.o]:`; blank lines part them.
        if not line or line.endswith(":"):
            continue
        fields = line.split()
        if len(fields) < 2 or len(fields[1]) != 1:
            continue
        name, kind = fields[0], fields[1]
        if kind in UNDEFINED:
            undefined.add(name)
        elif kind not in NOT_DEFINED:
            defined.add(name)
    return defined, undefined


def read_library(nm, path):
    run = subprocess.run([nm, "-P", "-g", path], capture_output=True, text=True)
    if run.returncode != 0:
        raise OSError(f"{nm} could not read {path}: {run.stderr.strip()}")
    return parse_nm(run.stdout)


def upward_uses(order, tables):
    """order: folders bottom first; tables: folder -> (defined, undefined).
    Returns {(user, definer): [symbol, ...]}, the definer being the lowest
    library above the user that defines the symbol, for every symbol the
    user needs that nothing at or below its floor defines."""
    level = {f: i for i, f in enumerate(order)}
    definers = defaultdict(list)
    for folder in order:
        if folder in tables:
            for name in tables[folder][0]:
                definers[name].append(folder)
    found = defaultdict(list)
    for folder in order:
        if folder not in tables:
            continue
        defined, undefined = tables[folder]
        for name in sorted(undefined - defined):
            where = definers.get(name)
            if not where:
                continue
            if min(level[f] for f in where) <= level[folder]:
                continue
            lowest = min(where, key=lambda f: level[f])
            found[(folder, lowest)].append(name)
    return found


def demangle(names):
    tool = shutil.which("c++filt")
    if not tool or not names:
        return list(names)
    run = subprocess.run([tool], input="\n".join(names), capture_output=True, text=True)
    lines = run.stdout.splitlines()
    return lines if run.returncode == 0 and len(lines) == len(names) else list(names)


def main(argv):
    ap = argparse.ArgumentParser(
        description="List the symbols a library of the stack takes from a library above it.",
        formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    ap.add_argument("--nm", default="nm", help="the nm program (default: nm)")
    ap.add_argument("--order", required=True, help="the folders from the bottom up")
    ap.add_argument("libraries", nargs="+", metavar="FOLDER=LIBRARY",
                    help="each folder's static library")
    args = ap.parse_args(argv)

    order = [f for f in re.split(r"[\s,]+", args.order.strip()) if f]
    if len(set(order)) != len(order):
        print("error: a folder is named twice in the order", file=sys.stderr)
        return 2
    paths = {}
    for item in args.libraries:
        folder, sep, path = item.partition("=")
        if not sep or not path or folder not in order or folder in paths:
            print(f"error: {item!r} is not FOLDER=LIBRARY for one folder of the order",
                  file=sys.stderr)
            return 2
        paths[folder] = path
    missing = [f for f in order if f not in paths]
    if missing:
        # A library left out would hide every call into it.
        print(f"error: no library given for {' '.join(missing)}", file=sys.stderr)
        return 2
    try:
        tables = {f: read_library(args.nm, paths[f]) for f in order}
    except OSError as e:
        print(f"error: {e}", file=sys.stderr)
        return 2

    found = upward_uses(order, tables)
    total = sum(len(v) for v in found.values())
    print("order, bottom first: " + " | ".join(order))
    print(f"upward calls: {total}")
    level = {f: i for i, f in enumerate(order)}
    for (user, definer) in sorted(found, key=lambda p: (level[p[0]], level[p[1]])):
        names = found[(user, definer)]
        print(f"  vl_{user} uses {len(names)} symbols that only vl_{definer} "
              f"(or a library above it) defines")
        for plain in demangle(names):
            print(f"      {plain}")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
