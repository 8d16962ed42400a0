#!/usr/bin/env python3
"""Lists the includes that run up the stack of source folders.

The source folders stand in an order, from the bottom up; a file may include
headers of its own folder and of the folders below it. This tool reads every
`#include` in the source folders, quoted or angled, finds the file it reaches
as the compiler would (a quoted name beside its includer first, so
`"../view/x.h"` from world/ reaches view/), and lists each one that reaches
a folder above the includer's own, grouped by folder pair, with counts. An
include that climbs out of the source folders altogether is listed too. It
exits 1 when there is any (2 on a usage error), 0 when the stack is clean.

Folders that share one floor are written joined by `+` (`windows+tools`);
an include between two of them is a sibling include and is listed apart. It
counts as a fault too unless the pair is allowed with --allow-sibling.

A planned move can be tried before anyone moves a file: `--move SRC=DEST`
(repeatable, or one per line in --moves-file) treats the file SRC as if it
lay in DEST. DEST is a folder (`handlers`, then SRC keeps its name) or a
whole new path (`view/pick.cpp`). An include of a moved header counts
against the header's new folder.

  scripts/layer_includes.py                     # the stack as written below
  scripts/layer_includes.py --details           # and every include, file:line
  scripts/layer_includes.py --moves-file m.txt  # as if the moves had happened
  scripts/layer_includes.py --permute windows,frontend,services,tools
                                                # upward counts for every order
                                                # of those floors, best first

While the stack is being put in order, --known FILE names the includes that
are still allowed (one `includer included` a line, as --write-known writes
them): only an include that is not in the list fails, so no new one creeps
in, and an entry that no longer occurs is reported so the list can shrink.
"""

import argparse
import itertools
import os
import re
import sys
from collections import defaultdict

# From the bottom up. `handlers` holds the code that applies the server's
# packets to the whole game, just below the program itself.
DEFAULT_ORDER = ("platform core net ui audio world view "
                 "windows services frontend tools handlers app")

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
# Both spellings: a quoted include is looked for beside its file first, then
# on the include path like an angled one.
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# Each library's include path is one folder of links, named after the library
# and holding the source folders at or below its floor (see CMakeLists.txt).
LAYERS = "<layers>"


ESCAPES = object()  # an include that climbs out of the source folders


def resolve(root, includer, src_folder, target, quoted, known):
    """The checkout-relative path an include reaches, as the compiler finds
    it; None when it names no file of a source folder (a system header), or
    ESCAPES when it climbs out of the folders the compiler is shown.

    A quoted include names a file beside its includer first (`../view/x.h`
    from world/ is view/x.h); failing that, and for an angled include, the
    name is looked up in the includer's folder of links, so `view/x.h` and
    `../view/view/x.h` (through view/'s folder of links, which lies beside
    world/'s) both reach view/. A name that climbs out of the folders of
    links reaches whatever lies around the build tree: never a sound
    include, and the stack could not be judged by it."""
    target = target.replace("\\", "/")
    if os.path.isabs(target):
        real = os.path.realpath(target)
        base = os.path.realpath(root)
        if real == base or not real.startswith(base + os.sep):
            return None
        return os.path.relpath(real, base).replace(os.sep, "/")
    if quoted:
        beside = os.path.normpath(os.path.join(os.path.dirname(includer), target)).replace(os.sep, "/")
        if beside != ".." and not beside.startswith("../") and \
                os.path.isfile(os.path.join(root, beside)):
            return beside
    looked_up = os.path.normpath(os.path.join(LAYERS, src_folder, target)).replace(os.sep, "/")
    parts = looked_up.split("/")
    if parts[0] != LAYERS:
        return ESCAPES
    if len(parts) < 3:
        return None
    if parts[1] not in known:
        return ESCAPES
    return "/".join(parts[2:])


def parse_order(text):
    """'a b+c d' -> (['a','b','c','d'], {'a':0,'b':1,'c':1,'d':2})."""
    floors = [f for f in re.split(r"[\s,]+", text.strip()) if f]
    level = {}
    folders = []
    for i, floor in enumerate(floors):
        for folder in floor.split("+"):
            if not folder or "/" in folder or folder in level:
                raise ValueError(f"bad or repeated folder in the order: {floor!r}")
            level[folder] = i
            folders.append(folder)
    return folders, level


def parse_move(text):
    if "=" not in text:
        raise ValueError(f"a move is SRC=DEST, not {text!r}")
    src, dest = (p.strip().strip("/") for p in text.split("=", 1))
    if not src or not dest:
        raise ValueError(f"a move is SRC=DEST, not {text!r}")
    if "/" not in dest:
        dest = dest + "/" + os.path.basename(src)
    return src, dest


def read_moves(path):
    moves = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) == 1:
                moves.append(parse_move(parts[0]))
            elif len(parts) == 2:
                moves.append(parse_move(parts[0] + "=" + parts[1]))
            else:
                raise ValueError(f"{path}: cannot read the move {line!r}")
    return moves


def source_files(root, folders):
    for folder in folders:
        base = os.path.join(root, folder)
        if not os.path.isdir(base):
            continue
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    full = os.path.join(dirpath, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/")


def collect(root, folders, moves, escapes=None):
    """Every include between two folders of the order: (file, line, target,
    from-folder, to-folder), with the moves applied to both ends. Includes
    that climb out of the source folders go to `escapes` as (file, line,
    written name)."""
    known = set(folders)
    where = dict(moves)
    edges = []
    for path in source_files(root, folders):
        placed = where.get(path, path)
        src_folder = placed.split("/", 1)[0]
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
        except OSError as e:
            print(f"warning: cannot read {path}: {e}", file=sys.stderr)
            continue
        for number, text in enumerate(lines, 1):
            m = INCLUDE.match(text)
            if not m:
                continue
            quoted = m.group(1) is not None
            written = m.group(1) if quoted else m.group(2)
            # Resolved where the file lies now: the compiler finds a header
            # beside the includer before any move is made.
            target = resolve(root, path, path.split("/", 1)[0], written, quoted, known)
            if target is ESCAPES:
                if escapes is not None:
                    escapes.append((placed, number, written))
                continue
            if target is None:
                continue
            target_placed = where.get(target, target)
            if "/" not in target_placed:
                continue
            dst_folder = target_placed.split("/", 1)[0]
            if dst_folder not in known or dst_folder == src_folder:
                continue
            edges.append((placed, number, target_placed, src_folder, dst_folder))
    return edges


def classify(edges, level, allowed):
    up = defaultdict(list)
    sib = defaultdict(list)
    for e in edges:
        src, dst = e[3], e[4]
        if src not in level or dst not in level:
            continue
        if level[dst] > level[src]:
            up[(src, dst)].append(e)
        elif level[dst] == level[src] and (src, dst) not in allowed:
            sib[(src, dst)].append(e)
    return up, sib


def report(title, groups, level, details, out):
    total = sum(len(v) for v in groups.values())
    print(f"{title}: {total}", file=out)
    # Lowest includer first, then the farthest reach.
    for (src, dst) in sorted(groups, key=lambda p: (level[p[0]], level[p[1]], p)):
        items = groups[(src, dst)]
        files = len({e[0] for e in items})
        print(f"  {src} -> {dst}: {len(items)} includes in {files} files", file=out)
        if details:
            for placed, number, target, _, _ in sorted(items):
                print(f"      {placed}:{number}: {target}", file=out)
    return total


def main(argv):
    ap = argparse.ArgumentParser(
        description="List the includes that run up the stack of source folders.",
        formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                    help="the checkout (default: the one holding this script)")
    ap.add_argument("--order", default=DEFAULT_ORDER,
                    help="the folders from the bottom up; `a+b` puts two on one floor "
                         f"(default: {DEFAULT_ORDER!r})")
    ap.add_argument("--move", action="append", default=[], metavar="SRC=DEST",
                    help="treat the file SRC as lying at DEST (a folder or a path)")
    ap.add_argument("--moves-file", action="append", default=[], metavar="FILE",
                    help="moves, one `SRC DEST` or `SRC=DEST` a line, `#` starts a comment")
    ap.add_argument("--allow-sibling", action="append", default=[], metavar="A:B",
                    help="allow folder A to include folder B on the same floor")
    ap.add_argument("--details", action="store_true", help="list every include, file:line")
    ap.add_argument("--known", metavar="FILE",
                    help="includes still allowed, one `includer included` a line")
    ap.add_argument("--write-known", metavar="FILE",
                    help="write the includes found now as such a list, and exit 0")
    ap.add_argument("--permute", metavar="A,B,...",
                    help="try every order of these floors in place and print the counts")
    args = ap.parse_args(argv)

    try:
        folders, level = parse_order(args.order)
        moves = [parse_move(m) for m in args.move]
        for path in args.moves_file:
            moves += read_moves(path)
        allowed = set()
        for pair in args.allow_sibling:
            a, sep, b = pair.partition(":")
            if not sep or a not in level or b not in level or level[a] != level[b]:
                raise ValueError(f"--allow-sibling takes A:B of one floor, not {pair!r}")
            allowed.add((a, b))
    except (ValueError, OSError) as e:
        print(f"error: {e}", file=sys.stderr)
        return 2
    root = os.path.abspath(args.root)
    for src, dest in moves:
        if dest.split("/", 1)[0] not in level:
            print(f"error: {dest} lies in no folder of the order", file=sys.stderr)
            return 2
        if not os.path.isfile(os.path.join(root, src)):
            print(f"warning: the moved file {src} does not exist", file=sys.stderr)

    escapes = []
    edges = collect(root, folders, moves, escapes)

    if args.permute:
        group = [g for g in re.split(r"[\s,]+", args.permute) if g]
        floors = [f for f in re.split(r"[\s,]+", args.order.strip()) if f]
        if sorted(group) != sorted(set(group)) or not set(group) <= set(floors):
            print("error: --permute names floors of the order, each once", file=sys.stderr)
            return 2
        slots = [i for i, f in enumerate(floors) if f in group]
        results = []
        for perm in itertools.permutations(group):
            trial = list(floors)
            for slot, floor in zip(slots, perm):
                trial[slot] = floor
            _, trial_level = parse_order(" ".join(trial))
            up, sib = classify(edges, trial_level, allowed)
            inner = sum(len(v) for (s, d), v in up.items() if s in perm and d in perm)
            results.append((sum(len(v) for v in up.values()), inner,
                            sum(len(v) for v in sib.values()), perm))
        results.sort()
        print("upward  among-them  sibling  order (bottom first)")
        for total, inner, siblings, perm in results:
            print(f"{total:6d}  {inner:10d}  {siblings:7d}  {' '.join(perm)}")
        return 0

    up, sib = classify(edges, level, allowed)
    found = sorted({(e[0], e[2]) for group in (up, sib) for v in group.values() for e in v})
    if args.write_known:
        with open(args.write_known, "w", encoding="utf-8") as f:
            f.write("# Includes that still run up the stack of folders; each one goes as the\n"
                    "# folders are put in order. Made by scripts/layer_includes.py --write-known.\n")
            for includer, included in found:
                f.write(f"{includer} {included}\n")
        print(f"wrote {len(found)} includes to {args.write_known}")
        return 0
    if args.known:
        try:
            known = set()
            with open(args.known, encoding="utf-8") as f:
                for line in f:
                    parts = line.split("#", 1)[0].split()
                    if len(parts) == 2:
                        known.add((parts[0], parts[1]))
                    elif parts:
                        raise ValueError(f"{args.known}: cannot read {line.strip()!r}")
        except (ValueError, OSError) as e:
            print(f"error: {e}", file=sys.stderr)
            return 2
        up = {k: [e for e in v if (e[0], e[2]) not in known] for k, v in up.items()}
        sib = {k: [e for e in v if (e[0], e[2]) not in known] for k, v in sib.items()}
        up = {k: v for k, v in up.items() if v}
        sib = {k: v for k, v in sib.items() if v}
        stale = sorted(known - set(found))
        print(f"{len(found) - sum(len(v) for g in (up, sib) for v in g.values())} "
              f"includes still allowed by {args.known}")
        if stale:
            print(f"no longer found, to take out of {args.known}: {len(stale)}")
            for includer, included in stale:
                print(f"      {includer} {included}")
    print("order, bottom first: " + " | ".join(
        "+".join(f for f in folders if level[f] == i) for i in range(max(level.values()) + 1)))
    if moves:
        print(f"as if {len(moves)} files had moved")
    title = "new upward includes" if args.known else "upward includes"
    total = report(title, up, level, args.details, sys.stdout)
    if sib:
        total += report("sibling includes", sib, level, args.details, sys.stdout)
    if escapes:
        # Always listed in full: each is a fault wherever it points.
        print(f"includes that climb out of the source folders: {len(escapes)}")
        for placed, number, written in sorted(escapes):
            print(f"      {placed}:{number}: {written}")
        total += len(escapes)
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
