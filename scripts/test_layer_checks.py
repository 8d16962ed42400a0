#!/usr/bin/env python3
"""Tests of the two stack checks, layer_includes.py and layer_symbols.py,
each on a small tree or a few small libraries made here.

  scripts/test_layer_checks.py [--cxx C++ --ar AR --nm NM]

With the tools given, the symbol check also reads real archives built from
two tiny sources; CTest passes the build's own compiler, ar and nm.
"""

import argparse
import contextlib
import io
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layer_includes  # noqa: E402
import layer_symbols  # noqa: E402

TOOLS = {"cxx": None, "ar": None, "nm": None}

ORDER = "core world view"


def write(root, path, text=""):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


def run_quiet(main, argv):
    out = io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
        rc = main(argv)
    return rc, out.getvalue()


class IncludeResolution(unittest.TestCase):
    def check(self, includer, line, want_rc):
        with tempfile.TemporaryDirectory() as root:
            write(root, "core/c.h")
            write(root, "world/w.h")
            write(root, "world/sub/b.h")
            write(root, "view/view_manager.h")
            write(root, includer, line.replace("@ROOT@", root) + "\n")
            rc, out = run_quiet(layer_includes.main, ["--root", root, "--order", ORDER])
            self.assertEqual(rc, want_rc, f"{includer}: {line}\n{out}")

    def test_each_spelling_of_an_include(self):
        up, clean = 1, 0
        cases = [
            # includer, include line, exit status
            ("world/a.cpp", '#include "view/view_manager.h"', up),
            ("world/a.cpp", '#include "../view/view_manager.h"', up),
            ("world/a.cpp", '#include "./../view/view_manager.h"', up),
            ("world/a.cpp", '#include <view/view_manager.h>', up),
            ("world/a.cpp", '  #  include "../world/../view/view_manager.h"', up),
            # Through view/'s folder of links, beside world/'s on the include path.
            ("world/a.cpp", '#include "../view/view/view_manager.h"', up),
            ("world/a.cpp", '#include <../view/view/view_manager.h>', up),
            ("world/sub/b.h", '#include "../../view/view_manager.h"', up),
            ("world/a.cpp", '#include "@ROOT@/view/view_manager.h"', up),
            # Out of the folders of links: into the build tree or beyond.
            ("world/a.cpp", '#include "../../view/view_manager.h"', up),
            ("world/a.cpp", '#include <../../../view/view_manager.h>', up),
            ("world/a.cpp", '#include "../nowhere/x.h"', up),
            ("world/a.cpp", '#include "core/c.h"', clean),
            ("world/a.cpp", '#include "../core/c.h"', clean),
            ("world/a.cpp", '#include <core/c.h>', clean),
            ("world/a.cpp", '#include "w.h"', clean),
            ("world/a.cpp", '#include "sub/b.h"', clean),
            ("world/sub/b.h", '#include "../w.h"', clean),
            ("world/sub/b.h", '#include "world/w.h"', clean),
            ("world/a.cpp", '#include <vector>', clean),
            ("world/a.cpp", '#include <SDL2/SDL.h>', clean),
            ("view/v.cpp", '#include "../world/w.h"', clean),
            ("view/v.cpp", '#include "../core/c.h"', clean),
        ]
        for includer, line, want in cases:
            with self.subTest(includer=includer, line=line):
                self.check(includer, line, want)

    def test_the_report_names_the_file_and_line(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, "view/view_manager.h")
            write(root, "world/a.cpp", "// first\n#include \"../view/view_manager.h\"\n")
            write(root, "world/b.cpp", "#include \"../../x.h\"\n")
            rc, out = run_quiet(layer_includes.main,
                                ["--root", root, "--order", ORDER, "--details"])
            self.assertEqual(rc, 1)
            self.assertIn("world -> view: 1 includes in 1 files", out)
            self.assertIn("world/a.cpp:2: view/view_manager.h", out)
            self.assertIn("climb out of the source folders: 1", out)
            self.assertIn("world/b.cpp:1: ../../x.h", out)


NM_WORLD = """\
libvl_world.a[walk.cpp.o]:
_Z4Walkv T 0000000000000000 0000000000000010
_Z9DrawWorldv U
_Z7Helperv U
_Z5Tablev U
_Z6Inlinev W 0000000000000000 0000000000000008
_Z8Optionalv w
printf U

libvl_world.a[table.cpp.o]:
_Z5Tablev T 0000000000000000 0000000000000010
"""
NM_CORE = """\
libvl_core.a[core.cpp.o]:
_Z7Helperv T 0000000000000000 0000000000000010
"""
NM_VIEW = """\
libvl_view.a[view.cpp.o]:
_Z9DrawWorldv T 0000000000000000 0000000000000010
_Z6Inlinev W 0000000000000000 0000000000000008
_Z8Optionalv T 0000000000000000 0000000000000008
_Z4Walkv U
"""


class SymbolTables(unittest.TestCase):
    def test_nm_output_is_read_into_needed_and_defined(self):
        defined, undefined = layer_symbols.parse_nm(NM_WORLD)
        self.assertEqual(defined, {"_Z4Walkv", "_Z5Tablev", "_Z6Inlinev"})
        self.assertEqual(undefined, {"_Z9DrawWorldv", "_Z7Helperv", "_Z5Tablev", "printf"})

    def test_only_a_symbol_defined_above_alone_is_an_upward_call(self):
        tables = {"core": layer_symbols.parse_nm(NM_CORE),
                  "world": layer_symbols.parse_nm(NM_WORLD),
                  "view": layer_symbols.parse_nm(NM_VIEW)}
        found = layer_symbols.upward_uses(["core", "world", "view"], tables)
        # Walk (view needs world's) runs down; Helper comes from below, Table
        # from another member of world's own library, printf from no library
        # of the stack, Optional is weak and not needed; Inline is defined
        # by world itself as well.
        self.assertEqual(dict(found), {("world", "view"): ["_Z9DrawWorldv"]})

    def test_a_symbol_defined_below_as_well_as_above_is_no_fault(self):
        tables = {"core": ({"_Z1fv"}, set()), "world": (set(), {"_Z1fv"}),
                  "view": ({"_Z1fv"}, set())}
        self.assertEqual(dict(layer_symbols.upward_uses(["core", "world", "view"], tables)), {})

    def test_every_floor_needs_its_library(self):
        rc, out = run_quiet(layer_symbols.main,
                            ["--order", ORDER, "core=a.a", "world=b.a"])
        self.assertEqual(rc, 2)
        self.assertIn("no library given for view", out)
        rc, out = run_quiet(layer_symbols.main, ["--order", ORDER, "core=a.a", "core=b.a",
                                                 "world=c.a", "view=d.a"])
        self.assertEqual(rc, 2)

    def test_an_unreadable_library_is_an_error_not_a_pass(self):
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "bad.a")
            write(tmp, "bad.a", "not an archive\n")
            libs = [f"{f}={bad}" for f in ORDER.split()]
            rc, _ = run_quiet(layer_symbols.main,
                              ["--nm", TOOLS["nm"] or "nm", "--order", ORDER] + libs)
            self.assertEqual(rc, 2)


class RealArchives(unittest.TestCase):
    """The same check over archives the build's own tools make."""

    def setUp(self):
        if not all(TOOLS.values()):
            self.skipTest("no --cxx, --ar and --nm given")

    def archive(self, tmp, name, source):
        src = os.path.join(tmp, name + ".cpp")
        obj = os.path.join(tmp, name + ".o")
        lib = os.path.join(tmp, "lib" + name + ".a")
        with open(src, "w", encoding="utf-8") as f:
            f.write(source)
        subprocess.run([TOOLS["cxx"], "-c", "-O0", src, "-o", obj], check=True)
        subprocess.run([TOOLS["ar"], "qc", lib, obj], check=True)
        return lib

    def run_check(self, world_source):
        with tempfile.TemporaryDirectory() as tmp:
            core = self.archive(tmp, "core", "int CoreValue() { return 1; }\n")
            world = self.archive(tmp, "world", world_source)
            view = self.archive(tmp, "view", "int CoreValue();\n"
                                "int DrawWorld() { return CoreValue() + 1; }\n")
            return run_quiet(layer_symbols.main,
                             ["--nm", TOOLS["nm"], "--order", ORDER,
                              f"core={core}", f"world={world}", f"view={view}"])

    def test_a_hand_written_declaration_of_a_higher_function_fails(self):
        rc, out = self.run_check("int DrawWorld();\nint Walk() { return DrawWorld(); }\n")
        self.assertEqual(rc, 1, out)
        self.assertIn("vl_world uses 1 symbols that only vl_view", out)
        self.assertIn("DrawWorld()", out)

    def test_calls_down_the_stack_pass(self):
        rc, out = self.run_check("int CoreValue();\nint Walk() { return CoreValue(); }\n")
        self.assertEqual(rc, 0, out)
        self.assertIn("upward calls: 0", out)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--cxx")
    ap.add_argument("--ar")
    ap.add_argument("--nm")
    args, rest = ap.parse_known_args()
    TOOLS.update(cxx=args.cxx, ar=args.ar, nm=args.nm)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)
