#!/usr/bin/env python3
"""Writes Mozilla registry files (registry.dat) for the profile lookup tests, laid out by hand from the format:
a 16-byte header ("ADdv", versions, end of data, root) and 32-byte descriptors for keys and values.

usage: make_mozilla_registry.py FOLDER
Writes FOLDER/<case>.dat for each case below."""
import struct
import sys

MAGIC = 0x76644441
TYPE_KEY = 0x01
TYPE_TEXT = 0x11
TYPE_BYTES = 0x14  # a value, but not text
TYPE_DELETED = 0x80


class Registry:
    def __init__(self):
        self.data = bytearray(16)
        self.nodes = {}  # offset -> fields

    def _alloc(self, size):
        off = len(self.data)
        self.data += bytes(size)
        return off

    def _text(self, text):
        raw = text.encode() + b"\0"
        off = self._alloc(len(raw))
        self.data[off:off + len(raw)] = raw
        return off, len(raw)

    def node(self, name, kind, parent=0, value=None):
        off = self._alloc(32)
        name_off, name_len = self._text(name)
        fields = dict(location=off, name=name_off, name_len=name_len, type=kind, left=0, down=0, value=0,
                      value_len=0, parent=parent)
        if value is not None:
            val_off, val_len = self._text(value)
            fields.update(value=val_off, value_len=val_len, down=val_len)
        self.nodes[off] = fields
        return off

    def key(self, parent, name):
        off = self.node(name, TYPE_KEY, parent)
        if parent:
            self._link(parent, "down", off)
        return off

    def value(self, key, name, text, kind=TYPE_TEXT):
        off = self.node(name, kind, key, text)
        self._link(key, "value", off)
        return off

    def _link(self, parent, field, off):
        first = self.nodes[parent][field]
        if not first:
            self.nodes[parent][field] = off
            return
        while self.nodes[first]["left"]:
            first = self.nodes[first]["left"]
        self.nodes[first]["left"] = off

    def bytes(self, root, major=1, end_of_data=None):
        for off, f in self.nodes.items():
            struct.pack_into("<IIHHIIIII", self.data, off, f["location"], f["name"], f["name_len"], f["type"],
                             f["left"], f["down"], f["value"], f["value_len"], f["parent"])
        end = len(self.data) if end_of_data is None else end_of_data
        struct.pack_into("<IHHII", self.data, 0, MAGIC, major, 0, end, root)
        return bytes(self.data)


def standard(current="default", current_kind=TYPE_TEXT, directory="C:\\Profiles\\default"):
    reg = Registry()
    root = reg.key(0, "/")
    reg.key(root, "Users")
    common = reg.key(root, "Common")
    reg.key(root, "Version Registry")
    reg.key(root, "Private Arenas")
    profiles = reg.key(common, "Profiles")
    reg.value(profiles, "CurrentProfile", current, current_kind)
    other = reg.key(profiles, "other")
    reg.value(other, "directory", "C:\\Profiles\\other")
    chosen = reg.key(profiles, "default")
    reg.value(chosen, "directory", directory)
    return reg, root


def main():
    folder = sys.argv[1]
    cases = {}
    reg, root = standard()
    cases["good"] = reg.bytes(root)
    reg, root = standard()
    cases["stale_end"] = reg.bytes(root, end_of_data=64)
    reg, root = standard()
    cases["major2"] = reg.bytes(root, major=2)
    reg, root = standard(current_kind=TYPE_BYTES)
    cases["current_not_text"] = reg.bytes(root)
    reg, root = standard(current="missing")
    cases["no_such_profile"] = reg.bytes(root)
    # No "Private Arenas": the standard keys are not all there.
    reg = Registry()
    root = reg.key(0, "/")
    for name in ("Users", "Common", "Version Registry"):
        reg.key(root, name)
    cases["no_std_keys"] = reg.bytes(root)
    # The root's subkeys link back to the first: a walk that never ends unless bounded.
    reg = Registry()
    root = reg.key(0, "/")
    first = reg.key(root, "Users")
    second = reg.key(root, "Common")
    reg.nodes[second]["left"] = first
    cases["circular"] = reg.bytes(root)
    for name, data in cases.items():
        with open(f"{folder}/{name}.dat", "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
