#!/usr/bin/env python3
"""The layer checks. The include check over a small tree: a base library with a header in its internal/ folder and a
test program of its own, a library above it, a test program of the upper one, and a program beside them; each case
adds one include and expects the check's verdict."""
import json
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import KwLayers  # noqa: E402

FILES = {
    "base/Base.h": "#pragma once\n#include \"BaseInternal.h\"\n",
    "base/BaseInternal.h": "#pragma once\n",
    "base/Base.cpp": "#include \"Base.h\"\n",
    "base/internal/BaseHidden.h": "#pragma once\n#include \"internal/BaseHiddenMore.h\"\n",
    "base/internal/BaseHiddenMore.h": "#pragma once\n",
    "base/tests/BaseTest.cpp": "#include \"Base.h\"\n",
    "upper/Upper.h": "#pragma once\n#include \"Base.h\"\n",
    "upper/Upper.cpp": "#include \"Upper.h\"\n",
    "upper/tests/UpperTest.cpp": "#include \"Upper.h\"\n",
    "tool/Tool.cpp": "#include <Upper.h>\n",
}


class IncludeCheckTest(unittest.TestCase):
    def setUp(self):
        scratch = os.environ.get("KW_TEST_SCRATCH") or None
        if scratch:
            os.makedirs(scratch, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="kw-include-check-", dir=scratch)
        for rel, text in FILES.items():
            self.write(rel, text)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def run_check(self):
        layers, commands = self.inputs()
        return KwLayers.check(KwLayers.Layers(layers), commands, self.root)

    def inputs(self):
        r = self.root
        base = {"type": "SHARED_LIBRARY", "dir": r + "/base", "dirs": [r + "/base/internal"],
                "headers": [r + "/base/Base.h"], "links": []}
        layers = {"source_dir": r, "targets": {
            "base": base,
            "base_tests": {"type": "EXECUTABLE", "dir": r + "/base", "links": ["base"], "test": True},
            "upper": {"type": "SHARED_LIBRARY", "dir": r + "/upper", "headers": [], "links": ["base"]},
            "upper_tests": {"type": "EXECUTABLE", "dir": r + "/upper", "links": ["upper", "base"], "test": True},
            "tool": {"type": "EXECUTABLE", "dir": r + "/tool", "links": ["upper"]},
        }}
        inc = "-I%s/base -I%s/upper" % (r, r)

        def tu(target, rel, flags):
            return {"directory": r, "file": rel, "output": "CMakeFiles/%s.dir/%s.o" % (target, rel),
                    "command": "c++ %s -o CMakeFiles/%s.dir/%s.o -c %s" % (flags, target, rel, rel)}

        commands = [tu("base", "base/Base.cpp", "-I%s/base" % r),
                    tu("base_tests", "base/tests/BaseTest.cpp", "-I%s/base" % r),
                    tu("upper", "upper/Upper.cpp", inc), tu("upper_tests", "upper/tests/UpperTest.cpp", inc),
                    tu("tool", "tool/Tool.cpp", inc)]
        return layers, commands

    def test_tree(self):
        cases = [
            # (file, text, expected words of the one violation, or None for a clean tree)
            ("base/Base.cpp", "#include \"Base.h\"\n", None),
            ("base/Base.cpp", "#include \"Base.h\"\n#include \"../upper/Upper.h\"\n", "outside what base links"),
            ("base/Base.cpp", "#include \"Upper.h\"\n", None),  # not on base's path: the compiler refuses it
            ("upper/Upper.cpp", "#include \"BaseInternal.h\"\n", "internal header of base"),
            ("upper/tests/UpperTest.cpp", "#include \"BaseInternal.h\"\n", None),  # a test of what it links
            ("tool/Tool.cpp", "#include <Upper.h>\n#include <BaseInternal.h>\n", "internal header of base"),
            ("tool/Tool.cpp", "#include <Base.h>\n", None),  # base comes with upper
            # A header of base's internal/ folder: base's own files and tests only, never through a public header.
            ("base/Base.cpp", "#include \"internal/BaseHidden.h\"\n", None),
            ("base/tests/BaseTest.cpp", "#include \"internal/BaseHidden.h\"\n", None),
            ("upper/Upper.cpp", "#include \"internal/BaseHidden.h\"\n", "internal/ folder of base"),
            ("upper/tests/UpperTest.cpp", "#include \"internal/BaseHidden.h\"\n", "internal/ folder of base"),
            ("tool/Tool.cpp", "#include <internal/BaseHidden.h>\n", "internal/ folder of base"),
            ("base/Base.h", "#pragma once\n#include \"internal/BaseHidden.h\"\n", "from one of its public headers"),
        ]
        for rel, text, expected in cases:
            with self.subTest(file=rel, text=text):
                self.setUp()
                self.write(rel, text)
                problems = self.run_check()
                if expected is None:
                    self.assertEqual([], problems)
                else:
                    self.assertEqual(1, len(problems), problems)
                    self.assertIn(expected, problems[0])
                    self.assertTrue(problems[0].startswith(rel + ":"), problems[0])
                self.tearDown()

    def test_command_fails_on_a_wrong_include_and_passes_without_it(self):
        layers, commands = self.inputs()
        paths = [os.path.join(self.root, n) for n in ("kw_layers.json", "compile_commands.json")]
        for path, data in zip(paths, (layers, commands)):
            with open(path, "w") as f:
                json.dump(data, f)
        self.assertEqual(0, KwLayers.main(["check"] + paths))
        self.write("base/Base.cpp", "#include \"../upper/Upper.h\"\n")
        self.assertEqual(1, KwLayers.main(["check"] + paths))


class PlatformOrderTest(unittest.TestCase):
    def test_a_platform_layer_never_links_one_above_it(self):
        def lib(links):
            return {"type": "SHARED_LIBRARY", "dir": "/x", "links": links}

        cases = [
            # (links of each platform library, the violation expected or None)
            ({"kwplatform": [], "kwuser": ["kwplatform"], "kwcontrols": ["kwuser"]}, None),
            ({"kwplatform": [], "kwgdi": ["kwplatform"], "kwuser": ["kwgdi"]}, None),
            ({"kwplatform": ["kwuser"], "kwuser": []}, "kwplatform links kwuser"),
            ({"kwplatform": [], "kwgdi": ["helper"], "helper": ["kwcontrols"], "kwcontrols": []},
             "kwgdi links kwcontrols"),
            ({"kwplatform": [], "kwsound": ["kwplatform"], "kwuser": ["kwplatform"]}, None),
            ({"kwplatform": [], "kwsound": ["kwuser"], "kwuser": ["kwplatform"]}, "kwsound links kwuser"),
            ({"kwplatform": [], "kwsound": ["kwplatform"], "kwgdi": ["kwsound"]}, "kwgdi links kwsound"),
        ]
        for links, expected in cases:
            with self.subTest(links=links):
                layers = KwLayers.Layers({"targets": {name: lib(l) for name, l in links.items()}})
                problems = KwLayers.check_platform_order(layers)
                if expected is None:
                    self.assertEqual([], problems)
                else:
                    self.assertEqual(1, len(problems), problems)
                    self.assertIn(expected, problems[0])

    def test_a_platform_sibling_links_only_what_it_names(self):
        def lib(name, links):
            kind = "OBJECT_LIBRARY" if name.endswith("_objects") else "SHARED_LIBRARY"
            target = {"type": kind, "dir": "/x", "links": links}
            if name.endswith("_objects"):
                target["objects_of"] = name[:-len("_objects")]
            return target

        cases = [
            ({"kwinet": ["kwplatform"], "kwplatform": []}, None),
            ({"kwinet": ["kwplatform", "CURL::libcurl"], "kwplatform": []}, None),
            ({"kwinet": ["kwinet_objects"], "kwinet_objects": ["kwplatform"], "kwplatform": []}, None),
            ({"kwinet": ["kwframework"], "kwframework": ["kwplatform"], "kwplatform": []},
             "kwinet links kwframework"),
            ({"kwinet": ["helper"], "helper": ["kwnetwork"], "kwnetwork": []}, "kwinet links helper"),
            ({"kwsound": ["kwplatform", "kwframework"], "kwframework": []}, "kwsound links kwframework"),
        ]
        for links, expected in cases:
            with self.subTest(links=links):
                layers = KwLayers.Layers({"targets": {name: lib(name, l) for name, l in links.items()}})
                problems = KwLayers.check_platform_siblings(layers)
                if expected is None:
                    self.assertEqual([], problems)
                else:
                    self.assertIn(expected, problems[0])


class HomesCheckTest(unittest.TestCase):
    def test_a_name_defined_in_two_headers(self):
        cases = [
            # (header texts, the name reported or None)
            ({"a/A.h": "#define IDOK 1\n", "b/B.h": "#define IDCANCEL 2\n"}, None),
            ({"a/A.h": "#if X\n#define IDOK 1\n#else\n#define IDOK 2\n#endif\n"}, None),  # one header, two branches
            ({"a/A.h": "#define IDOK 1\n", "b/B.h": "#ifndef IDOK\n#define IDOK 1\n#endif\n"}, "IDOK"),
            ({"a/A.h": "#  define MAKEINTRESOURCEA(i) (i)\n", "a/B.h": "#define MAKEINTRESOURCEA(i) (i)\n"},
             "MAKEINTRESOURCEA"),
            ({"a/A.h": "constexpr long ERROR_X = 1L;\n", "b/B.h": "#define ERROR_X 1L\n"}, "ERROR_X"),
            ({"a/A.h": "#define IDOK 1\n", "a/A.cpp": "#define IDOK 1\n"}, None),  # a source file's own
        ]
        scratch = os.environ.get("KW_TEST_SCRATCH") or None
        if scratch:
            os.makedirs(scratch, exist_ok=True)
        for texts, expected in cases:
            with self.subTest(texts=texts):
                root = tempfile.mkdtemp(prefix="kw-homes-check-", dir=scratch)
                try:
                    for rel, text in texts.items():
                        os.makedirs(os.path.dirname(os.path.join(root, "src", rel)), exist_ok=True)
                        with open(os.path.join(root, "src", rel), "w") as f:
                            f.write(text)
                    problems = KwLayers.check_homes(os.path.join(root, "src"))
                    self.assertEqual(KwLayers.main(["check", "--homes", root]), 1 if expected else 0)
                finally:
                    shutil.rmtree(root, ignore_errors=True)
                if expected is None:
                    self.assertEqual([], problems)
                else:
                    self.assertEqual(1, len(problems), problems)
                    self.assertTrue(problems[0].startswith(expected + ": defined in src/"), problems[0])


class OnceCheckTest(unittest.TestCase):
    def test_objects_and_their_library_in_one_program(self):
        def lib(links, objects_of=""):
            return {"type": "OBJECT_LIBRARY" if objects_of else "SHARED_LIBRARY", "dir": "/x", "links": links,
                    "objects_of": objects_of}

        targets = {
            "base_objects": lib([], "base"), "base": lib(["base_objects"]),
            "upper_objects": lib(["base"], "upper"), "upper": lib(["upper_objects"]),
        }
        cases = [
            # (what the test program links, violation expected)
            (["base_objects"], False),
            (["upper_objects"], False),  # its objects over the shared base
            (["base_objects", "upper"], True),  # upper loads libbase.so beside the program's own base
            (["upper_objects", "base_objects"], True),  # upper's objects link libbase.so
        ]
        for links, bad in cases:
            with self.subTest(links=links):
                layers = KwLayers.Layers({"targets": dict(targets, t={"type": "EXECUTABLE", "dir": "/x",
                                                                        "links": links, "test": True})})
                problems = KwLayers.check_once(layers)
                self.assertEqual(bad, bool(problems), problems)
                if bad:
                    self.assertIn("base_objects", problems[0])


if __name__ == "__main__":
    unittest.main()
