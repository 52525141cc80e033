#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compares the Windows editor's screenshot (binary PPM) with the Linux editor's snapshot (PNG,
as the framework writes it: 8-bit RGB or RGBA, not interlaced) of the same size. Fonts render
differently under Wine, so the check is that the two look alike, not that they are equal: the
mean difference per channel stays small. Prints the figures; exits non-zero if they differ."""
import struct
import sys
import zlib

MEAN_DIFFERENCE_LIMIT = 8.0  # out of 255


def read_ppm(path):
    data = open(path, "rb").read()
    magic, size, depth, pixels = data.split(b"\n", 3)
    assert magic == b"P6" and depth == b"255", "not a binary 8-bit PPM"
    width, height = map(int, size.split())
    return width, height, [pixels[i:i + 3] for i in range(0, width * height * 3, 3)]


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG kind"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 4 if colour == 6 else 3
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up, upper_left = previous[x], previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else upper_left)) & 255
        rows.append(line)
        previous = line
    return width, height, [bytes(row[x * channels:x * channels + 3]) for row in rows for x in range(width)]


def main(windows_ppm, linux_png):
    w1, h1, windows = read_ppm(windows_ppm)
    w2, h2, linux = read_png(linux_png)
    if (w1, h1) != (w2, h2):
        print(f"FAILED: the Windows editor is {w1}x{h1}, the Linux one {w2}x{h2}")
        return 1
    total = sum(abs(a - b) for p, q in zip(windows, linux) for a, b in zip(p, q))
    mean = total / (w1 * h1 * 3)
    far = sum(1 for p, q in zip(windows, linux) if max(abs(a - b) for a, b in zip(p, q)) > 64)
    print(f"editor {w1}x{h1}: mean difference {mean:.2f} per channel (limit {MEAN_DIFFERENCE_LIMIT}), "
          f"{far} pixels ({100.0 * far / (w1 * h1):.2f} %) differ by more than 64")
    if mean > MEAN_DIFFERENCE_LIMIT:
        print("FAILED: the Windows editor does not look like the Linux one")
        return 1
    print("ok: the Windows editor looks like the Linux one")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
