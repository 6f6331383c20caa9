#!/usr/bin/env python3
"""Writes the fuzz corpus of the core's readers: python3 fuzz/core/make_corpus.py"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def vmz(entries, count=None):
    """A resource archive: header, records padded to their size rounded down to 4 plus 4, then
    the directory blocks chained one after another."""
    out = bytearray(b"VMZ3" + struct.pack("<6I", 1, 16, 100, 0, 0, 0))
    offsets = []
    for name, data, flags in entries:
        offsets.append(len(out))
        out += data + bytes((len(data) & ~3) + 4 - len(data))
    blocks = max(1, (len(entries) + 99) // 100)
    first = len(out)
    struct.pack_into("<I", out, 16, len(entries) if count is None else count)
    struct.pack_into("<I", out, 24, first)
    out += bytes(blocks * 3604)
    for b in range(blocks):
        at = first + b * 3604
        struct.pack_into("<I", out, at, at + 3604 if b + 1 < blocks else 0)
    for i, (name, data, flags) in enumerate(entries):
        at = first + (i // 100) * 3604 + 4 + (i % 100) * 36
        out[at:at + 16] = name.encode()[:16].ljust(16, b"\0")
        struct.pack_into("<III", out, at + 16, offsets[i], 0, len(data))
        struct.pack_into("<I", out, at + 32, flags)
    return bytes(out)


def block(kind, payload):
    return bytes([kind]) + struct.pack("<H", len(payload) + 3) + payload


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as out:
        out.write(data)


write("archive", "three.vmz", vmz([("tank.stf", b"Vehicle_Object\n", 0),
                                   ("gun.wdf", b"gun", 1),
                                   ("longrecordname.stf", b"", 0)]))
write("archive", "two_blocks.vmz",
      vmz([("r%03d.txt" % i, b"%d\n" % i, 0) for i in range(101)]))
write("archive", "short_count.vmz", vmz([("a.txt", b"a", 0), ("b.txt", b"b", 0)], count=1))

write("packed", "example.mr~", bytes([0x01, 0x08, 0x00, 0x01, 0x61, 0x62, 0x40, 0x63]))
write("packed", "every_instruction.mr~",
      block(0, b"stored text ") +
      block(1, bytes([0x02]) + b"abc" + bytes([0x80, 0x02, 0x60, 0x05, 0x01, 0x43, ord("x"),
                                               0x58, 0x00, ord("y"), 0x50, 0x00]) + bytes(65)) +
      block(2, b"skipped") + block(1, bytes([0xF8, 0x10])))

write("cursor", "text.txt", b"Object_Header\r\n{\r\n  Count 12 word\r\n  Name: tank\r\n}\r\n")
write("cursor", "binary.bin", bytes([0xFF, 0x80, 0x20, 0x31, 0x0A, 0x00, 0x32, 0x0D, 0x0A]))

write("where", "where", b"# search directories\nstf=objects;objects\\cars\n"
                        b"sav = saves ; old saves\r\n==wdf=weapons\n txt=none\n")
