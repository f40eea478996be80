#!/usr/bin/env python3
"""Layering by the build: every include of every compiled file must resolve to a header of the compiling target,
of a library in its link closure, or of no library at all; and a header another library keeps out of its public
header set is reached only from that library's own files.

usage: KwLayers.py <kw_layers.json> <compile_commands.json>
       KwLayers.py --once <kw_layers.json> <bin folder>
       KwLayers.py --homes <source folder>
  --once: a program that links a library's objects (<lib>_objects) must not also load lib<lib>.so, neither by its
  links nor, in the built files, by the libraries it needs: each library's code and singletons exist once.
  --homes: a macro or file-scope constant (the Win32 names above all) is defined in one header of src/ only; a
  second copy (behind #ifndef or identical, which the compiler lets pass) would hide a different value.

kw_layers.json (written by the build) maps each target to its type, its folder, its extra header folders, its
public headers (none listed: every header of its folders is public) and the targets it links.
A header of a library's internal/ folder is closer still: only the targets of that library's own folder (the library,
its objects, its tests) reach it, and no public header of the library includes it (that would hand it to every
includer).
The platform stand-in's libraries also keep their order (PLATFORM_LAYERS): none links one above it; and its siblings
beside the layers (PLATFORM_SIBLINGS) link only the platform libraries they name, never a library above the platform.
Prints one line per violation and exits 1 when there is any."""
import functools
import json
import os
import re
import shlex
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
OWNING_TYPES = {"SHARED_LIBRARY", "STATIC_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY", "MODULE_LIBRARY"}


def real(path):
    return os.path.realpath(path)


class Layers:
    def __init__(self, data):
        self.targets = data["targets"]
        self.dir_owners = {}  # folder -> libraries owning the headers in it
        self.file_owners = {}  # header -> libraries that list it as public
        # A folder is its library's own: another one putting it on its include path does not make it a co-owner.
        primary = {real(t["dir"]) for t in self.targets.values() if t["type"] in OWNING_TYPES}
        for name, t in self.targets.items():
            if t["type"] not in OWNING_TYPES:
                continue
            for d in [t["dir"]] + [d for d in t.get("dirs", []) if real(d) not in primary]:
                self.dir_owners.setdefault(real(d), set()).add(name)
            for h in t.get("headers", []):
                self.file_owners.setdefault(real(h), set()).add(name)
        self.public = {name: {real(h) for h in t.get("headers", [])} for name, t in self.targets.items()}
        self.hidden = {}  # a library's internal/ folder -> the libraries whose folder holds it
        for name, t in self.targets.items():
            for d in t.get("dirs", []) if t["type"] in OWNING_TYPES else []:
                if real(d) == os.path.join(real(t["dir"]), "internal"):
                    self.hidden.setdefault(real(d), set()).add(name)
        self._closures = {}

    def closure(self, name):
        if name in self._closures:
            return self._closures[name]
        seen, todo = set(), [name]
        while todo:
            n = todo.pop()
            if n in seen or n not in self.targets:
                continue
            seen.add(n)
            todo.extend(self.targets[n].get("links", []))
        self._closures[name] = seen
        return seen

    def owners(self, path):
        """Libraries a file belongs to: those listing it as public, and those owning its folder."""
        return self.file_owners.get(path, set()) | self.dir_owners.get(os.path.dirname(path), set())

    def is_internal(self, path, lib):
        public = self.public[lib]
        return bool(public) and path not in public

    def in_folder_of(self, target, lib):
        """The target is made in the library's own folder (the library itself, its objects or its tests)."""
        return real(self.targets[target]["dir"]) == real(self.targets[lib]["dir"])

    def may_see_internals(self, target, lib, header=""):
        """A test program reaches the implementation of the libraries it links itself, and the test hooks
        (...ForTesting.h) of every library it links through them."""
        t = self.targets[target]
        if not t.get("test", False):
            return False
        return lib in t.get("links", []) or (header.endswith("ForTesting.h") and lib in self.closure(target))


def parse_command(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    quote, angle = [], []
    i = 0
    while i < len(args):
        a = args[i]
        for flag, lst in (("-iquote", quote), ("-I", angle), ("-isystem", angle), ("-idirafter", angle)):
            if a == flag and i + 1 < len(args):
                lst.append(os.path.join(entry["directory"], args[i + 1]))
                i += 1
                break
            if a.startswith(flag) and len(a) > len(flag) and not a.startswith("-include"):
                lst.append(os.path.join(entry["directory"], a[len(flag):]))
                break
        i += 1
    return quote, angle


def target_of(entry):
    out = entry.get("output", "")
    if not out:
        args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        if "-o" in args:
            out = args[args.index("-o") + 1]
    m = re.search(r"CMakeFiles/([^/]+)\.dir/", out)
    return m.group(1) if m else None


def resolve(name, kind, includer_dir, quote, angle):
    """The header an include names, looked for beside its includer (a quoted one), then on the include path."""
    if os.path.isabs(name):
        return real(name) if os.path.isfile(name) else None
    dirs = ([includer_dir] + list(quote) if kind == '"' else []) + list(angle)
    for d in dirs:
        p = os.path.join(d, name)
        if os.path.isfile(p):
            return real(p)
    return None


def check(layers, commands, root):
    root = real(root)
    problems = set()
    texts = {}
    # One check sees one tree: what an include resolves to is looked up once.
    resolve_once = functools.lru_cache(maxsize=None)(resolve)

    def includes(path):
        if path not in texts:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    src = f.read()
            except OSError:
                src = ""
            texts[path] = [(m.group(1), m.group(2), src.count("\n", 0, m.start()) + 1) for m in INCLUDE.finditer(src)]
        return texts[path]

    # What an include may reach depends on the compiling target and the include path alone, so the files of one
    # target with one include path are walked together: each header is looked at once per such group, not once per
    # file that includes it.
    groups = {}
    for entry in commands:
        target = target_of(entry)
        if target not in layers.targets:
            continue
        quote, angle = parse_command(entry)
        tu = real(os.path.join(entry["directory"], entry["file"]))
        groups.setdefault((target, tuple(quote), tuple(angle)), []).append(tu)

    for (target, quote, angle), tus in groups.items():
        allowed = layers.closure(target)
        seen, todo = set(), list(tus)
        while todo:
            f = todo.pop()
            if f in seen:
                continue
            seen.add(f)
            from_libs = layers.owners(f)
            for kind, name, line in includes(f):
                h = resolve_once(name, kind, os.path.dirname(f) if kind == '"' else "", quote, angle)
                if h is None or not h.startswith(root + os.sep):
                    continue
                todo.append(h)
                owners = layers.owners(h)
                if not owners:
                    continue
                where = "%s:%d" % (os.path.relpath(f, root), line)
                hidden_of = layers.hidden.get(os.path.dirname(h), set())
                for lib in sorted(hidden_of):
                    if f in layers.public[lib]:
                        problems.add("%s: includes %s, a header of the internal/ folder of %s, from one of its public "
                                     "headers" % (where, name, lib))
                    elif os.path.dirname(f) == os.path.dirname(h):
                        pass  # one internal header including another: reported where the first one was reached
                    elif not layers.in_folder_of(target, lib):
                        problems.add("%s: includes %s, a header of the internal/ folder of %s, which only the targets "
                                     "of its own folder reach" % (where, name, lib))
                if hidden_of:
                    continue
                if not owners & allowed:
                    problems.add("%s: includes %s of %s, outside what %s links" %
                                 (where, name, "/".join(sorted(owners)), target))
                    continue
                for lib in owners & allowed:
                    if lib != target and lib not in from_libs and layers.is_internal(h, lib) \
                            and not layers.may_see_internals(target, lib, h):
                        problems.add("%s: includes %s, an internal header of %s (not in its public headers)" %
                                     (where, name, lib))
    return sorted(problems)


# The platform stand-in's layers, lowest first: each may link only those before it (the atl headers come above).
PLATFORM_LAYERS = ["kwplatform", "kwgdi", "kwuser", "kwx11", "kwcontrols"]
# Device libraries beside the layers: each stands on the layers it names only, and no layer stands on one.
PLATFORM_SIBLINGS = {"kwsound": ["kwplatform"], "kwinet": ["kwplatform"], "kwmsxml": ["kwplatform"],
                     "kwvoicekit": ["kwplatform", "kwsound"],
                     "kwcamera": ["kwplatform", "kwsound"], "kwdshow": ["kwplatform", "kwsound"]}


def check_platform_order(layers):
    """A platform layer that links (directly or not) a layer above it; a sibling linking a layer it does not name,
    or a layer linking a sibling."""
    problems = []
    for sibling, allowed in sorted(PLATFORM_SIBLINGS.items()):
        if sibling in layers.targets:
            for other in PLATFORM_LAYERS + sorted(PLATFORM_SIBLINGS):
                if other != sibling and other not in allowed and other in layers.closure(sibling):
                    problems.append("%s links %s, which it does not stand on (only %s)" %
                                    (sibling, other, ", ".join(allowed)))
        for layer in PLATFORM_LAYERS:
            if layer in layers.targets and sibling in layers.closure(layer):
                problems.append("%s links %s, a device library beside the layers" % (layer, sibling))
    for i, lower in enumerate(PLATFORM_LAYERS):
        if lower not in layers.targets:
            continue
        closure = layers.closure(lower)
        for upper in PLATFORM_LAYERS[i + 1:]:
            if upper in closure:
                problems.append("%s links %s, a platform layer above it (order: %s)" %
                                (lower, upper, " <- ".join(PLATFORM_LAYERS)))
    return problems


def check_platform_siblings(layers):
    """A sibling that links any other library of the project than those it names (the framework above all: the
    updater loads kwinet and links no framework library)."""
    problems = []
    for sibling, allowed in sorted(PLATFORM_SIBLINGS.items()):
        if sibling not in layers.targets:
            continue
        # Its own objects are itself.
        own = {sibling} | {n for n, t in layers.targets.items() if t.get("objects_of") == sibling}
        extra = sorted(n for n in layers.closure(sibling) - set(allowed) - own
                       if layers.targets.get(n, {}).get("type") in OWNING_TYPES)
        for name in extra:
            problems.append("%s links %s; it may link only %s" % (sibling, name, ", ".join(sorted(allowed))))
    return problems


def check_once(layers):
    """Programs that link a library's objects and, through another link, the library itself."""
    problems = []
    for name, t in sorted(layers.targets.items()):
        if t["type"] != "EXECUTABLE":
            continue
        closure = layers.closure(name)
        for obj in t.get("links", []):
            lib = layers.targets.get(obj, {}).get("objects_of")
            if lib and lib in closure:
                problems.append("%s: links %s and loads lib%s.so too: its code and singletons would exist twice" %
                                (name, obj, lib))
    return problems


def needed(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def check_once_built(layers, bindir):
    """The same rule over the built programs: none of the libraries they load (recursively, from the folder of
    the build's libraries) is one whose objects they carry."""
    problems = []
    for name, t in sorted(layers.targets.items()):
        carried = {layers.targets.get(o, {}).get("objects_of") for o in t.get("links", [])} - {None, ""}
        exe = os.path.join(bindir, name)
        if t["type"] != "EXECUTABLE" or not carried or not os.path.isfile(exe):
            continue
        loaded, todo = set(), needed(exe)
        while todo:
            so = todo.pop()
            if so in loaded:
                continue
            loaded.add(so)
            if os.path.isfile(os.path.join(bindir, so)):
                todo.extend(needed(os.path.join(bindir, so)))
        for lib in sorted(carried):
            if "lib%s.so" % lib in loaded:
                problems.append("%s: carries the objects of %s and loads lib%s.so" % (name, lib, lib))
    return problems


DEFINED = re.compile(r"^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)|"
                     r"^constexpr[ \t]+[A-Za-z_][A-Za-z0-9_: \t<>]*[ \t]([A-Z][A-Z0-9_]*)[ \t]*=", re.M)


def check_homes(src):
    """Names defined in more than one header under src (the same header may define one in each branch of an #if)."""
    homes = {}
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(".h"):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for m in DEFINED.finditer(f.read()):
                    homes.setdefault(m.group(1) or m.group(2), set()).add(os.path.relpath(path, os.path.dirname(src)))
    return ["%s: defined in %s" % (n, ", ".join(sorted(fs))) for n, fs in sorted(homes.items()) if len(fs) > 1]


def main(argv):
    if len(argv) == 3 and argv[1] == "--homes":
        problems = check_homes(os.path.join(argv[2], "src"))
        for p in problems:
            print(p)
        print("homes check: %d names with more than one home" % len(problems))
        return 1 if problems else 0
    if len(argv) == 4 and argv[1] == "--once":
        with open(argv[2]) as f:
            layers = Layers(json.load(f))
        problems = check_once(layers) + check_once_built(layers, argv[3])
        for p in problems:
            print(p)
        carriers = [n for n, t in layers.targets.items()
                    if any(layers.targets.get(o, {}).get("objects_of") for o in t.get("links", []))]
        print("once check: %d targets carry library objects, %d violations" % (len(carriers), len(problems)))
        return 1 if problems else 0
    if len(argv) != 3:
        print(__doc__)
        return 2
    with open(argv[1]) as f:
        data = json.load(f)
    with open(argv[2]) as f:
        commands = json.load(f)
    layers = Layers(data)
    problems = check(layers, commands, data["source_dir"]) + check_platform_order(layers) + \
        check_platform_siblings(layers)
    for p in problems:
        print(p)
    print("include check: %d files compiled, %d violations" % (len(commands), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
