#!/usr/bin/env python3
"""Writes a small site of panels, work/ and publish/, in which each problem the panel lint
knows occurs: one panel per problem where the problem allows it.

The table files are written from the file format's rules, independently of the program;
expected.json and expected.dot beside them are written by hand. Run from this folder:
python3 make_panelset.py"""

import os
import shutil
import struct

BUFFALO = "<バッファローリモコンデータ>"
EXTERNAL = "<外部コマンド>"
PORTS = ["Ａ黄", "Ａ黒", "Ｂ黄", "Ｂ黒"]
W, H = 40, 30  # every panel: cells of 40 x 30 pixels, 2 across, 1 down


def bmp(width, height, colour=(200, 220, 240)):
    """A 24-bit uncompressed Windows bitmap of one colour."""
    stride = (width * 3 + 3) // 4 * 4
    row = bytes(colour[::-1]) * width + b"\0" * (stride - width * 3)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def table(bitmap, codes, learned=(), external=(), size=None, tail=()):
    """A table file in the writer's canonical form. learned: (key, memo, port, [texts])."""
    ls = [bitmap, size or "%d,%d,2,1" % (W, H), codes, "", BUFFALO]
    for key, memo, port, texts in learned:
        ls += ["    %s='%s" % (key, memo), "    %s=SendPort%s" % (key, PORTS[port])]
        ls += ["    %s=%s" % (key, t) for t in texts]
        ls.append("")
    ls += ["<END>", "", EXTERNAL]
    ls += ["%s=%s" % e for e in external]
    ls.append("<END>")
    ls += list(tail)
    return "".join(l + "\r\n" for l in ls).encode("cp932")


def learned_code(memo, fill):
    return memo + "\t" + ("%02X" % fill) * 240


def put(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


for folder in ("work", "publish"):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)

picture = bmp(2 * W, H)
panels = {
    # A: no problem; switches to B and C.
    "A": ("a.bmp", picture, table("a.bmp", "GB  GC  ")),
    # B: switches back to A and to Z, which has no table file.
    "B": ("b.bmp", picture, table("b.bmp", "GA  GZ  ")),
    # C: its bitmap is missing.
    "C": ("c.bmp", None, table("c.bmp", "Q       ")),
    # D: its bitmap is no sound BMP.
    "D": ("d.bmp", b"BM" + b"\x01" * 60, table("d.bmp", "X0& Q   ")),
    # E: its bitmap is three pixels too wide for the grid.
    "E": ("e.bmp", bmp(2 * W + 3, H), table("e.bmp", "        ")),
    # F: a learned-remote cell with a memo and a port but no code.
    "F": ("f.bmp", picture, table("f.bmp", "00      ", learned=[("00", "テレビ", 1, [])])),
    # G: a learned code of 100 digits instead of 480.
    "G": ("g.bmp", picture,
          table("g.bmp", "00 +    ", learned=[("00", "", 0, ["電源\t" + "AB" * 50])])),
    # H: a learned-remote cell whose key has no line at all (written by hand: the writer
    # would give it its memo and port lines).
    "H": ("h.bmp", picture, table("h.bmp", "Q   01  ")),
    # I: lines of key 05, which no cell has.
    "I": ("i.bmp", picture, table("i.bmp", "X1  Q   ")
          .replace("<END>".encode(), ("    05='余り\r\n    05=" + learned_code("", 0x05)
                                      + "\r\n<END>").encode("cp932"), 1)),
    # J and K: one bitmap named by two tables.
    "J": ("shared.bmp", picture, table("shared.bmp", "Q       ")),
    "K": ("shared.bmp", picture, table("shared.bmp", "    Q   ")),
    # L: canonical but for its line ends.
    "L": ("l.bmp", picture, table("l.bmp", "R0  Q   ", external=[("0", "notepad.exe")])
          .replace(b"\r\n", b"\n")),
    # M: a cell code that no device panel has.
    "M": ("m.bmp", picture, table("m.bmp", "Q   A0  ")),
    # N: never published.
    "N": ("n.bmp", picture, table("n.bmp", "Q       ")),
    # P: its published copy is older.
    "P": ("p.bmp", picture, table("p.bmp", "Q   X2- ")),
    # Q: a section of another program, which reading asks about.
    "Q": ("q.bmp", picture, table("q.bmp", "Q       ", tail=["<OTHER>", "x=1", "<END>"])),
    # R: a size line of two numbers.
    "R": ("r.bmp", picture, table("r.bmp", "Q       ", size="40,30")),
}

for ident, (bitmap_name, bitmap, tbl) in panels.items():
    name = "機器操作%s.tbl" % ident
    put("work", name, tbl)
    if bitmap is not None:
        put("work", bitmap_name, bitmap)
    if ident == "N":
        continue
    put("publish", name, table("p.bmp", "Q       ") if ident == "P" else tbl)
    if bitmap is not None:
        put("publish", bitmap_name, bitmap)

# Y: published, with no work copy.
put("publish", "機器操作Y.tbl", table("y.bmp", "Q       "))
put("publish", "y.bmp", picture)

# example/: a small sound site for the README's picture of panel switches: a top panel 0
# that switches to three rooms, the rooms back to it, one to a panel not made yet.
shutil.rmtree("example", ignore_errors=True)
os.makedirs("example")
for ident, codes, columns in (("0", "G1  G2  G3  Q   ", 4), ("1", "G0  X0& X1& G2  ", 4),
                              ("2", "G0  G9  ", 2), ("3", "G0  X5  ", 2)):
    name = "room%s.bmp" % ident
    put("example", "機器操作%s.tbl" % ident,
        table(name, codes, size="%d,%d,%d,1" % (W, H, columns)))
    put("example", name, bmp(columns * W, H))
