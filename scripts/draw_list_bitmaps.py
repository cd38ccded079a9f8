#!/usr/bin/env python3
"""Writes src/resources/KxBitmapResources.cpp: the library's own list bitmaps (16 x 15 tiles, 4-bit
images on a grey background and their two-colour masks), drawn here as character art.

Run from the repository root after changing a drawing; the output is checked in.
"""

# Standard 16-colour palette, 0xRRGGBB.
PALETTE = [0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
           0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF]
BACKGROUND = 7  # grey
MASK_PALETTE = [0x000000, 0xFFFFFF]  # 0 drawn, 1 transparent

# Default object: a small box seen from a corner. '#' outline, 'o' face, '.' background.
BOX = [
    "................",
    "................",
    "......######....",
    ".....#oooo##....",
    "....#oooo#o#....",
    "...######oo#....",
    "...#oooo#oo#....",
    "...#oooo#oo#....",
    "...#oooo#o#.....",
    "...#oooo##......",
    "...######.......",
    "................",
    "................",
    "................",
    "................",
]

# Control vertex: a square handle around a centre dot.
CV = [
    "................",
    "................",
    "................",
    "....########....",
    "....#......#....",
    "....#......#....",
    "....#..oo..#....",
    "....#.oooo.#....",
    "....#..oo..#....",
    "....#......#....",
    "....#......#....",
    "....########....",
    "................",
    "................",
    "................",
]

# Face colours of the nineteen tiles of the default strip (tile 0 is the default object).
STRIP_FACES = [14, 11, 10, 9, 13, 12, 6, 3, 2, 1, 5, 4, 8, 15, 14, 11, 10, 9, 13]


def tile(art, outline, face):
    colours = {"#": outline, "o": face, ".": BACKGROUND}
    return ["".join("%X" % colours[c] for c in row) for row in art]


def mask(art):
    return ["".join("1" if c == "." else "0" for c in row) for row in art]


def strip(tiles):
    return ["".join(t[y] for t in tiles) for y in range(15)]


def emit(out, name, rows):
    out.append("const char* const %s[] = {" % name)
    for row in rows:
        out.append('    "%s",' % row)
    out.append("};")


def main():
    bitmaps = [
        (104, "kDefaultStrip", 4, strip([tile(BOX, 0, f) for f in STRIP_FACES])),
        (105, "kDefaultStripMask", 1, strip([mask(BOX)] * len(STRIP_FACES))),
        (190, "kCVMask", 1, mask(CV)),
        (191, "kCV", 4, tile(CV, 0, 9)),
    ]
    out = [
        "// The library's list bitmaps: 16 x 15 tiles, 4-bit images on a grey background and their",
        "// two-colour masks (0 drawn, 1 transparent). Written by scripts/draw_list_bitmaps.py; edit the",
        "// drawings there.",
        '#include "resources/KxBitmapResources.h"',
        "",
        "#include <cstdint>",
        "",
        "namespace {",
        "",
        "const uint32_t kPalette[16] = {",
        "    " + ", ".join("0x%06X" % c for c in PALETTE[:8]) + ",",
        "    " + ", ".join("0x%06X" % c for c in PALETTE[8:]) + "};",
        "const uint32_t kMaskPalette[2] = {" + ", ".join("0x%06X" % c for c in MASK_PALETTE) + "};",
        "",
    ]
    for _, name, _, rows in bitmaps:
        emit(out, name, rows)
        out.append("")
    out.append("struct StoredBitmap {")
    out.append("  int id;")
    out.append("  HostBitmapResource bitmap;")
    out.append("};")
    out.append("")
    out.append("const StoredBitmap kBitmaps[] = {")
    for bid, name, bpp, rows in bitmaps:
        palette = "kPalette" if bpp == 4 else "kMaskPalette"
        out.append("    {%d, {%d, 15, %d, %s, %s}}," % (bid, len(rows[0]), bpp, palette, name))
    out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("const HostBitmapResource* KxFindBitmapResource(int id) {")
    out.append("  for (const StoredBitmap& stored : kBitmaps) {")
    out.append("    if (stored.id == id) return &stored.bitmap;")
    out.append("  }")
    out.append("  return nullptr;")
    out.append("}")
    with open("src/resources/KxBitmapResources.cpp", "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
