#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the standalone's readouts show their digits. Two screenshots (xwd -root) of the
same window: one with the fonts the package brings, one when the framework finds no font
(JUCE_FONT_PATH pointing nowhere). The readout's box is drawn either way and its digits only with
a font, so in each readout's area enough pixels must differ between the two.
  readout-digits.py WITH_FONT.xwd WITHOUT_FONT.xwd GEOMETRY [PPM_OUT]
GEOMETRY is the window's WIDTHxHEIGHT+X+Y as xwininfo prints it; the editor fills the window's
width at its fixed aspect ratio and sits at its bottom (the standalone may put a bar above it).
PPM_OUT, if given, receives the first screenshot's window with the readout areas framed."""
import re
import struct
import sys

EDITOR_ASPECT = 385 / 245          # height / width, fixed by the editor
# Each readout's box as fractions of the editor's width and height: centre x, top y (the editor's
# layout), width 0.25 and height 0.0625 of the width.
READOUTS = {"drive": (0.26, 0.245), "tone": (0.49, 0.29), "level": (0.735, 0.245)}
CHANGED = 60                       # summed channel difference that counts as a changed pixel
MINIMUM_SHARE = 0.03               # of a readout's pixels that must change: digits, not noise


def read_xwd(path):
    """(width, height, pixel function (x, y) -> (r, g, b)) of a 24/32-bit ZPixmap XWD file."""
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask, colours = fields[14], fields[15], fields[16], fields[19]
    if pixmap_format != 2 or depth != 24 or bits_per_pixel not in (24, 32):
        sys.exit(f"{path}: expected a 24-bit ZPixmap screenshot")
    pixels = data[header_size + 12 * colours:]
    size = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    shifts = [(mask, (mask & -mask).bit_length() - 1) for mask in (red_mask, green_mask, blue_mask)]

    def pixel(x, y):
        at = y * bytes_per_line + size * x
        value = int.from_bytes(pixels[at:at + size], order)
        return tuple((value & mask) >> shift for mask, shift in shifts)

    return width, height, pixel


def readout_boxes(geometry):
    match = re.fullmatch(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", geometry)
    if not match:
        sys.exit(f"not a geometry: {geometry}")
    width, height, left, top = map(int, match.groups())
    editor_height = round(width * EDITOR_ASPECT)
    editor_top = top + height - editor_height
    boxes = {}
    for name, (centre_x, y) in READOUTS.items():
        box_width, box_height = int(0.25 * width), int(0.0625 * width)
        x0 = left + int(centre_x * width - 0.5 * box_width)
        y0 = editor_top + int(y * editor_height)
        boxes[name] = (x0, y0, box_width, box_height)
    return (left, top, width, height), boxes


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__.strip().splitlines()[5])
    with_font, without_font = read_xwd(sys.argv[1]), read_xwd(sys.argv[2])
    window, boxes = readout_boxes(sys.argv[3])
    faults = 0
    for name, (x0, y0, w, h) in boxes.items():
        changed = sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w)
                      if sum(abs(a - b) for a, b in zip(with_font[2](x, y), without_font[2](x, y))) > CHANGED)
        share = changed / (w * h)
        verdict = "shows its digits" if share >= MINIMUM_SHARE else "is blank"
        print(f"{name} readout at {w}x{h}+{x0}+{y0}: {share:.1%} of its pixels differ from no font: {verdict}")
        faults += share < MINIMUM_SHARE
    if len(sys.argv) == 5:
        write_window(sys.argv[4], with_font[2], window, boxes)
    sys.exit(1 if faults else 0)


def write_window(path, pixel, window, boxes):
    left, top, width, height = window
    framed = {(x, y) for x0, y0, w, h in boxes.values()
              for x in range(x0, x0 + w) for y in range(y0, y0 + h)
              if x in (x0, x0 + w - 1) or y in (y0, y0 + h - 1)}
    with open(path, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (width, height))
        for y in range(top, top + height):
            out.write(bytes(c for x in range(left, left + width)
                            for c in ((255, 0, 255) if (x, y) in framed else pixel(x, y))))


if __name__ == "__main__":
    main()
