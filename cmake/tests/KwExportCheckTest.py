#!/usr/bin/env python3
"""The export check over a small library: its program links against the library's .so alone, and fails to link
when a class its header declares for other libraries is not exported. KwExportCheckTest.py CXX."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import KwExportCheck  # noqa: E402

CXX = "c++"

HEADER = """#pragma once
#include "SmallExport.h"

// It includes the export header: it speaks for other libraries, for all it declares unless it marks some.
class @MARK@ CSmall
{
public:
    CSmall();
    int Twice(int aValue) const;
    int Inline() const { return 1; }
};
@MARK@ int SmallVersion();
"""

SOURCE = """#include "Small.h"

CSmall::CSmall() {}
int CSmall::Twice(int aValue) const { return aValue * 2; }
int SmallVersion() { return 3; }
// Not declared in any header: the library's own.
int SmallHelper() { return 4; }
"""


class ExportCheckTest(unittest.TestCase):
    def setUp(self):
        scratch = os.environ.get("KW_TEST_SCRATCH") or None
        if scratch:
            os.makedirs(scratch, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="kw-export-check-", dir=scratch)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.root, name)

    def check(self, mark, function_mark=None):
        """(linked, generated source, linker output) for the small library, its class and function marked as given."""
        with open(self.path("SmallExport.h"), "w") as f:
            f.write('#pragma once\n#define SMALL_EXPORT __attribute__((visibility("default")))\n')
        with open(self.path("Small.h"), "w") as f:
            text = HEADER.replace("@MARK@ int", (mark if function_mark is None else function_mark) + " int")
            f.write(text.replace("@MARK@", mark))
        with open(self.path("Small.cpp"), "w") as f:
            f.write(SOURCE)
        with open(self.path("headers"), "w") as f:
            f.write(self.path("Small.h") + "\n")
        flags = ["-fPIC", "-fvisibility=hidden", "-fvisibility-inlines-hidden"]
        subprocess.run([CXX] + flags + ["-c", self.path("Small.cpp"), "-o", self.path("Small.o")], check=True)
        subprocess.run([CXX, "-shared", self.path("Small.o"), "-o", self.path("libsmall.so")], check=True)
        sys.argv = ["KwExportCheck.py", self.path("check.cpp"), "small", self.path("headers"), self.path("Small.o")]
        self.assertEqual(0, KwExportCheck.main())
        with open(self.path("check.cpp")) as f:
            generated = f.read()
        link = subprocess.run([CXX, self.path("check.cpp"), self.path("libsmall.so"), "-o", self.path("check")],
                              capture_output=True, text=True)
        return link.returncode == 0, generated, link.stderr

    def test_an_unexported_class_fails_to_link(self):
        linked, generated, errors = self.check("")
        self.assertIn("CSmall::Twice(int) const", generated)
        self.assertIn("SmallVersion()", generated)
        self.assertNotIn("SmallHelper", generated)
        self.assertNotIn("Inline", generated)
        self.assertFalse(linked)
        self.assertIn("undefined reference", errors)
        self.assertIn("CSmall::Twice", errors)
        self.assertIn("SmallVersion", errors)

    def test_the_exported_class_links_and_runs(self):
        linked, generated, errors = self.check("SMALL_EXPORT")
        self.assertIn("CSmall::CSmall()", generated)
        self.assertTrue(linked, errors)
        run = subprocess.run([self.path("check")], capture_output=True, text=True,
                             env=dict(os.environ, LD_LIBRARY_PATH=self.root))
        self.assertEqual(0, run.returncode, run.stdout + run.stderr)
        self.assertIn("libsmall.so:", run.stdout)

    def test_a_header_that_marks_some_declarations_speaks_for_those_alone(self):
        linked, generated, errors = self.check("", "SMALL_EXPORT")
        self.assertIn("SmallVersion()", generated)
        self.assertNotIn("CSmall", generated)
        self.assertTrue(linked, errors)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        CXX = sys.argv.pop(1)
    unittest.main()
