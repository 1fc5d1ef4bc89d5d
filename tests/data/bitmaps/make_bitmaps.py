#!/usr/bin/env python3
"""Small panel bitmaps (24 x 12 pixels, a 3 x 2 grid of 8 x 6 cells) in the BMP variants a
panel may come in; seeds for the bitmap-check fuzzer. Run from this folder."""
import struct

W, H = 24, 12


def bmp(bits, pixels, palette=b"", compression=0, height=H, width=W):
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels),
                         2835, 2835, len(palette) // 4, 0)
    offset = 14 + len(header) + len(palette)
    size = offset + len(pixels)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, offset) + header + palette + pixels


def rows(row_bytes):
    pad = (-len(row_bytes)) % 4
    return row_bytes + b"\0" * pad


px24 = b"".join(rows(b"".join(bytes([(x * 10) % 256, y * 20, 128]) for x in range(W)))
               for y in range(H))
palette = b"".join(bytes([i, 255 - i, i // 2, 0]) for i in range(0, 256, 16))  # 16 colours
px8 = b"".join(rows(bytes((x + y) % 16 for x in range(W))) for y in range(H))
px4 = b"".join(rows(bytes(((x % 16) << 4) | ((x + 1) % 16) for x in range(0, W, 2)))
               for y in range(H))
rle8 = b"".join(bytes([W // 2, y % 16, W // 2, (y + 1) % 16, 0, 0]) for y in range(H)) + b"\0\1"

files = {
    "rgb24.bmp": bmp(24, px24),
    "pal8.bmp": bmp(8, px8, palette),
    "pal4.bmp": bmp(4, px4, palette),
    "pal8topdown.bmp": bmp(8, px8, palette, height=-H),
    "rle8.bmp": bmp(8, rle8, palette, compression=1),
}
for name, data in files.items():
    with open(name, "wb") as f:
        f.write(data)
