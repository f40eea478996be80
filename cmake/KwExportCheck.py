#!/usr/bin/env python3
"""Writes the source of a program that takes the address of every function and object a shared library's public
headers declare and its own objects define, by symbol name. Linked against the library's .so alone, the program
fails to link when one of them is not exported: a user of the library would fail the same way. The tests link the
libraries' objects, so they never see a missing export.

    KwExportCheck.py OUT.cpp LIBRARY HEADERS-FILE OBJECT...

HEADERS-FILE lists the public headers, one a line. A header speaks for other libraries when it includes an export
header (a "...Export.h") or uses an export macro (a NAME_EXPORT). Where it marks declarations with the macro, the
marked classes (every member) and the marked functions and variables are for other libraries; where it marks none,
everything it declares is: every class, struct or union it defines (nested ones included) and every function and
variable of namespace scope it names. Inline and template code (weak symbols) is left out: a user compiles its own
copy."""
import re
import subprocess
import sys

# Symbols that are not called by name: thunks, guards and the like live and die with the library's own vtables.
SKIPPED_PREFIXES = ("non-virtual thunk to ", "virtual thunk to ", "covariant return thunk to ", "guard variable for ",
                    "construction vtable for ", "VTT for ", "typeinfo name for ", "TLS init function for ",
                    "TLS wrapper function for ", "transaction clone for ", "reference temporary ")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    return re.sub(r'"(?:\\.|[^"\\])*"', '""', text)


MACRO = r"\b[A-Z][A-Z0-9_]*_EXPORT\b"


def header_names(paths):
    """(classes, namespaces opened, function and variable names) that the headers declare for other libraries."""
    classes, namespaces, calls = set(), set(), set()
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            raw = f.read()
        exports = re.search(r'^\s*#\s*include\s*[<"][^>"]*Export\.h[>"]', raw, flags=re.M) is not None
        text = re.sub(r"^\s*#[^\n]*", " ", strip_comments(raw), flags=re.M)
        if re.search(MACRO, text):
            for m in re.finditer(r"\b(?:class|struct|union)\s+" + MACRO + r"\s+([A-Za-z_]\w*)", text):
                classes.add(m.group(1))
            # Marked functions (members too: their class must be one of the header's) and variables.
            for m in re.finditer(MACRO + r"[^;{}()]*?(~?[A-Za-z_]\w*|operator\s*[^\s(]+)\s*\(", text):
                calls.add(re.sub(r"\s+", "", m.group(1)))
            for m in re.finditer(MACRO + r"[^;{}()]*?\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?;", text):
                calls.add(m.group(1))
            for m in re.finditer(r"\bnamespace\s+([A-Za-z_][\w:]*)\s*\{", text):
                namespaces.update(m.group(1).split("::"))
            for m in re.finditer(r"\b(?:class|struct|union)\s+(?:[A-Za-z_]\w*\s+)*?([A-Za-z_]\w*)\s*(?:final\s*)?[:{]",
                                 text):
                namespaces.add(m.group(1))
            continue
        if not exports:
            continue
        # "class [MACRO ...] Name [final] {" or ": base"; not a forward declaration.
        for m in re.finditer(r"\b(?:class|struct|union)\s+((?:[A-Za-z_]\w*\s+)*?)([A-Za-z_]\w*)\s*(?:final\s*)?[:{]",
                             text):
            classes.add(m.group(2))
        for m in re.finditer(r"\bnamespace\s+([A-Za-z_][\w:]*)\s*\{", text):
            namespaces.update(m.group(1).split("::"))
        for m in re.finditer(r"\b([A-Za-z_]\w*)\s*\(", text):
            calls.add(m.group(1))
        for m in re.finditer(r"\bextern\b[^;(){}]*?\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?;", text):
            calls.add(m.group(1))
        for m in re.finditer(r"\boperator\s*([^\s(]+)\s*\(", text):
            calls.add("operator" + m.group(1))
    return classes, namespaces, calls


def split_scope(name):
    """The components of a demangled name's scope and its last name, template arguments and parameters removed."""
    depth = 0
    out = []
    for c in name:
        if c in "<(":
            depth += 1
        elif c in ">)":
            depth -= 1
        elif depth == 0:
            out.append(c)
    plain = "".join(out)
    # "operator()" and "operator<" lose their brackets above; keep the operator's name whole.
    plain = re.sub(r"\boperator\b.*$", "operator", plain)
    plain = plain.split(" const")[0].strip()
    # A return type is printed for template functions only: the last word is the name.
    plain = plain.split(" ")[-1]
    return [p for p in plain.split("::") if p]


def operator_name(name):
    m = re.search(r"\boperator\s*(\(\)|[^\s(]+)", name)
    return "operator" + m.group(1) if m else None


def declared(demangled, classes, namespaces, calls):
    for prefix in ("vtable for ", "typeinfo for "):
        if demangled.startswith(prefix):
            parts = split_scope(demangled[len(prefix):])
            return any(p in classes for p in parts)
    parts = split_scope(demangled)
    if not parts:
        return False
    for p in parts[:-1]:
        if p in classes:
            return True
        if p not in namespaces:
            return False
    last = parts[-1]
    if last == "operator":
        return operator_name(demangled) in calls
    return last in calls


def defined_symbols(objects):
    """Strong (not weak) global functions and objects the objects define, with their visibility."""
    found = {}
    out = subprocess.run(["readelf", "-sW", "--"] + objects, check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        f = line.split()
        if len(f) < 8 or not f[0].endswith(":"):
            continue
        kind, bind, vis, ndx, name = f[3], f[4], f[5], f[6], f[7]
        if kind not in ("FUNC", "OBJECT") or bind != "GLOBAL" or ndx == "UND":
            continue
        found[name] = vis
    return found


def main():
    out, library, headers_file = sys.argv[1:4]
    objects = sys.argv[4:]
    with open(headers_file, encoding="utf-8") as f:
        headers = [h for h in f.read().split("\n") if h.strip()]
    classes, namespaces, calls = header_names(headers)
    symbols = sorted(defined_symbols(objects)) if objects else []
    names = subprocess.run(["c++filt"], input="\n".join(symbols), check=True, capture_output=True,
                           text=True).stdout.split("\n") if symbols else []
    wanted = []
    for symbol, demangled in zip(symbols, names):
        if demangled.startswith(SKIPPED_PREFIXES) or symbol.startswith("__"):
            continue
        if declared(demangled, classes, namespaces, calls):
            wanted.append((symbol, demangled))
    lines = ["// Generated by cmake/KwExportCheck.py: what the public headers of lib%s.so declare and its objects" % library,
             "// define. Linked against the library alone; an undefined reference is a missing export.",
             "#include <cstdio>", ""]
    for i, (symbol, demangled) in enumerate(wanted):
        lines.append("extern \"C\" const char kw_export_%d[] __asm__(\"%s\"); // %s" % (i, symbol, demangled))
    lines.append("")
    lines.append("static const void* const volatile kExports[] = {")
    for i in range(len(wanted)):
        lines.append("    kw_export_%d," % i)
    lines.append("    nullptr,")
    lines.append("};")
    lines.append("")
    lines.append("int main()")
    lines.append("{")
    lines.append("    int n = 0;")
    lines.append("    while (kExports[n] != nullptr)")
    lines.append("        ++n;")
    lines.append("    std::printf(\"lib%s.so: %%d exports found\\n\", n);" % library)
    lines.append("    return n == %d ? 0 : 1;" % len(wanted))
    lines.append("}")
    text = "\n".join(lines) + "\n"
    try:
        with open(out, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
