#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Run once by hand when a target's input format changes; the files it writes
are committed, so neither CI nor the fuzz script needs Python."""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


# --- BMP files for the maze loader ------------------------------------------

def bmp(width, height, bpp, rows, palette=b"", compression=0, header=40, masks=b"", top_down=False):
    """rows: the pixel array bytes exactly as stored (padding included)."""
    pixels = bytes(rows)
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bpp)
    else:
        h = -height if top_down else height
        info = struct.pack("<IiiHHIIiiII", header, width, h, 1, bpp, compression, len(pixels), 2835, 2835,
                           len(palette) // 4 if palette else 0, 0)
        info += masks
        info += bytes(header - len(info) - 0) if header > len(info) else b""
    offset = 14 + len(info) + len(palette)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return head + info + palette + pixels


def pad(row):
    row = bytes(row)
    return row + bytes((-len(row)) % 4)


def rgb24(width, height, black):
    rows = b""
    for y in range(height):
        row = b""
        for x in range(width):
            row += b"\x00\x00\x00" if black(x, y) else b"\xff\xff\xff"
        rows += pad(row)
    return rows


grey_palette = b"".join(bytes((v, v, v, 0)) for v in range(256))
mono_palette = b"\x00\x00\x00\x00\xff\xff\xff\x00"
sixteen = b"".join(bytes((v * 17, v * 17, v * 17, 0)) for v in range(16))

write("fuzz_maze_loader", "rgb24_1x1_black.bmp", bmp(1, 1, 24, rgb24(1, 1, lambda x, y: True)))
write("fuzz_maze_loader", "rgb24_8x8_diagonal.bmp", bmp(8, 8, 24, rgb24(8, 8, lambda x, y: x == y)))
write("fuzz_maze_loader", "rgb24_5x3_top_down.bmp",
      bmp(5, 3, 24, rgb24(5, 3, lambda x, y: (x + y) % 2 == 0), top_down=True))
write("fuzz_maze_loader", "core_header_3x2.bmp", bmp(3, 2, 24, rgb24(3, 2, lambda x, y: x == 1), header=12))
write("fuzz_maze_loader", "mono_16x4.bmp",
      bmp(16, 4, 1, b"".join(pad(bytes((0x0f if y % 2 else 0xf0, 0x55))) for y in range(4)),
          palette=mono_palette))
write("fuzz_maze_loader", "pal4_8x8.bmp",
      bmp(8, 8, 4, b"".join(pad(bytes((0x0f, 0xf0, 0x00, 0xff))) for _ in range(8)), palette=sixteen))
write("fuzz_maze_loader", "pal8_6x6.bmp",
      bmp(6, 6, 8, b"".join(pad(bytes(range(y, y + 6))) for y in range(6)), palette=grey_palette))
# RLE8: runs, an absolute run, end of line, delta, end of bitmap.
rle8 = bytes((4, 0, 2, 255, 0, 0)) + bytes((0, 3, 7, 0, 9, 0)) + bytes((0, 2, 1, 1)) + bytes((3, 5, 0, 1))
write("fuzz_maze_loader", "rle8_6x4.bmp", bmp(6, 4, 8, rle8, palette=grey_palette, compression=1))
rle4 = bytes((6, 0x01, 0, 0, 4, 0x23, 0, 0, 0, 1))
write("fuzz_maze_loader", "rle4_6x2.bmp", bmp(6, 2, 4, rle4, palette=sixteen, compression=2))
masks565 = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
write("fuzz_maze_loader", "bitfields565_4x2.bmp",
      bmp(4, 2, 16, b"".join(pad(struct.pack("<4H", 0, 0xffff, 0, 0xf800)) for _ in range(2)),
          compression=3, masks=masks565, header=52))
write("fuzz_maze_loader", "argb32_v5_3x3.bmp",
      bmp(3, 3, 32, bytes((0, 0, 0, 255) * 4 + (255, 255, 255, 255) * 5), header=124))
write("fuzz_maze_loader", "truncated_header.bmp", b"BM" + bytes(20))

# --- byte programs for the library targets ----------------------------------
rng = random.Random(20261222)


def program(length):
    return bytes(rng.randrange(256) for _ in range(length))


for i, side in enumerate((0, 1, 7, 15, 31, 248)):
    # side code, piece count, then pieces and queries
    write("fuzz_jump_scans", "area%d" % i, bytes((side, 12 + i * 5)) + program(40 + 24 * i))
for i in range(6):
    write("fuzz_searches", "grid%d" % i, bytes((i * 3, i * 9 % 60)) + program(60 + 30 * i))
for i in range(6):
    write("fuzz_exports", "calls%d" % i, bytes((i * 40,)) + program(80 + 40 * i))

# --- operation sequences for the grid API ------------------------------------
# Encodings follow fuzz_grid_api.cpp: an operation byte (taken % 12), a slot
# byte, then the operation's own bytes; a coordinate byte of 40 or more
# picks a cell inside the grid from the next byte.
grid_rng = random.Random(18)


def create(slot, w, h):
    return bytes((0, slot, w - 1, h - 1))


def cell(slot, x, y, wall):
    return bytes((3, slot, 40, x, 40, y, wall))


def rect(slot, x, y, w, h, wall):
    return bytes((5, slot, 40, x, 40, y, 40, w, 40, h, wall))


def whole(slot, w, h, density):
    return bytes((6, slot, 1, density)) + bytes(grid_rng.randrange(256) for _ in range(w * h))


def new_map(slot, w, h, crlf, damage=255):
    return bytes((7, slot, 0, w - 1, h - 1, crlf)) + bytes(grid_rng.randrange(7) for _ in range(w * h)) + \
        bytes((damage, grid_rng.randrange(256), grid_rng.randrange(256)))


def over_map(slot, w, h, crlf, damage=255):
    return bytes((7, slot, 1, crlf)) + bytes(grid_rng.randrange(7) for _ in range(w * h)) + \
        bytes((damage, grid_rng.randrange(256), grid_rng.randrange(256)))


def query(grid, search, how, sx, sy, gx, gy):
    return bytes((8, 0, grid, search, how, 40, sx, 40, sy, 40, gx, 40, gy))


def regions(grid, ax, ay, bx, by, search, mask):
    return bytes((11, 0, grid, 40, ax, 40, ay, 40, bx, 40, by, search, mask))


def copy(src, dst):
    return bytes((2, src, dst))


def free(slot):
    return bytes((1, slot))


write("fuzz_grid_api", "edits_and_queries",
      create(0, 31, 21) + rect(0, 10, 0, 1, 18, 1) + cell(0, 10, 5, 0) + query(0, 0, 0, 0, 0, 30, 20) +
      query(0, 1, 3, 30, 20, 0, 0) + regions(0, 0, 0, 30, 20, 0, 1) + copy(0, 1) + cell(1, 10, 5, 1) +
      query(1, 0, 2, 0, 0, 30, 20) + query(0, 0, 1, 0, 0, 30, 20) + regions(1, 0, 0, 30, 0, 1, 0) + free(0) +
      query(0, 0, 0, 0, 0, 1, 1))
write("fuzz_grid_api", "map_text",
      new_map(0, 12, 9, 0) + query(0, 0, 2, 0, 0, 11, 8) + over_map(0, 12, 9, 1) + query(0, 1, 1, 0, 8, 11, 0) +
      over_map(0, 12, 9, 0, damage=4) + new_map(1, 5, 30, 1, damage=7) + regions(1, 0, 0, 4, 29, 0, 1) +
      new_map(2, 40, 3, 0, damage=40) + query(2, 0, 3, 0, 0, 39, 2))
write("fuzz_grid_api", "bulk_cells",
      create(0, 48, 40) + whole(0, 48, 40, 80) + query(0, 0, 0, 0, 0, 47, 39) + query(0, 1, 1, 47, 0, 0, 39) +
      regions(0, 5, 5, 40, 30, 1, 1) + rect(0, 0, 0, 48, 20, 0) + query(0, 0, 2, 0, 0, 47, 39) +
      whole(0, 48, 40, 30) + query(0, 0, 3, 3, 3, 44, 36) + regions(0, 3, 3, 44, 36, 0, 0))
write("fuzz_grid_api", "edge_shapes",
      create(0, 1, 1) + query(0, 0, 0, 0, 0, 0, 0) + cell(0, 0, 0, 1) + query(0, 0, 1, 0, 0, 0, 0) +
      create(1, 1, 60) + query(1, 0, 2, 0, 0, 0, 59) + create(2, 60, 1) + rect(2, 30, 0, 1, 1, 1) +
      query(2, 1, 3, 0, 0, 59, 0) + regions(2, 0, 0, 59, 0, 0, 1) + cell(2, 30, 0, 0) + query(2, 1, 0, 0, 0, 59, 0))
# Hostile arguments: sizes from anywhere, unknown options, a short record.
write("fuzz_grid_api", "hostile",
      bytes((0, 0, 250, 0, 21, 250, 0, 22)) + bytes((0, 1, 255, 0, 0, 0, 0, 0x80, 5)) + create(2, 16, 16) +
      bytes((8, 0, 2, 0, 0xff, 3, 7, 0, 0, 0, 0, 0, 0, 0, 0)) + bytes((8, 0, 2, 0, 0x0e, 2, 40, 1, 40, 1, 40, 9, 40, 9)) +
      bytes((8, 0, 2, 1, 0x70, 0x10, 0, 0, 0, 40, 1, 40, 1, 40, 9, 40, 9)) +
      bytes((8, 0, 2, 1, 0x80, 3, 40, 1, 40, 1, 40, 9, 40, 9)) + bytes((3, 2, 0, 0, 0x80, 0, 1, 2)) +
      bytes((5, 2, 0, 3, 0, 255, 0, 3, 0, 250, 1)) + regions(0, 1, 1, 2, 2, 0, 1))
for i in range(4):
    write("fuzz_grid_api", "random%d" % i, create(i % 3, 20 + 10 * i, 25) +
          bytes(grid_rng.randrange(256) for _ in range(200 + 150 * i)))
# The shortest-path search: query bytes 0x08 (toolkit rule), 0x09 (no corner
# cutting), 0x0a and 0x0b (the same with every cell), on grids where the
# rules part (lone wall corners, a diagonal gap), with edits between queries.
write("fuzz_grid_api", "shortest_rules",
      create(0, 12, 10) + cell(0, 3, 3, 1) + cell(0, 5, 5, 1) + cell(0, 6, 4, 1) + rect(0, 8, 0, 1, 7, 1) +
      query(0, 0, 0x08, 0, 0, 11, 9) + query(0, 1, 0x09, 0, 0, 11, 9) + query(0, 0, 0x0b, 11, 0, 0, 9) +
      cell(0, 8, 3, 0) + query(0, 0, 0x09, 0, 0, 11, 0) + query(0, 1, 0x0a, 0, 0, 11, 0) +
      rect(0, 0, 6, 12, 1, 1) + query(0, 0, 0x08, 0, 0, 11, 9) + query(0, 1, 0x09, 2, 2, 2, 2) +
      whole(0, 12, 10, 60) + query(0, 0, 0x09, 0, 0, 11, 9) + query(0, 1, 0x08, 11, 9, 0, 0) +
      copy(0, 1) + cell(1, 4, 4, 1) + query(1, 0, 0x0b, 0, 0, 11, 9) + query(0, 0, 0x0b, 0, 0, 11, 9))
# Mazes and rooms from .map text (walls dense enough to force turns), the
# shortest-path search under each rule on them.
write("fuzz_grid_api", "shortest_maps",
      new_map(0, 30, 24, 0) + query(0, 0, 0x09, 0, 0, 29, 23) + query(0, 1, 0x08, 0, 23, 29, 0) +
      cell(0, 15, 12, 0) + query(0, 0, 0x0b, 3, 3, 26, 20) + new_map(1, 40, 6, 1) +
      query(1, 1, 0x09, 0, 0, 39, 5) + query(1, 0, 0x0a, 39, 5, 0, 0) + whole(0, 30, 24, 100) +
      query(0, 1, 0x09, 1, 1, 28, 22) + query(0, 0, 0x08, 1, 1, 28, 22))
