#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compares the samples of two 32-bit float WAV files (whatever else their headers hold).

    compare-wav.py A.wav B.wav [TOLERANCE]

Prints the frame count and the largest difference; exits 0 when the files hold the same number
of frames and no sample differs by more than TOLERANCE (default 0: bit-identical), else 1.
"""
import struct
import sys


def samples(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    at, channels, bits, fmt, body = 12, None, None, None, None
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        chunk = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            fmt, channels = struct.unpack("<HH", chunk[:4])
            bits = struct.unpack("<H", chunk[14:16])[0]
            if fmt == 0xFFFE:
                fmt = struct.unpack("<H", chunk[24:26])[0]
        elif tag == b"data":
            body = chunk
        at += 8 + size + (size & 1)
    if fmt != 3 or bits != 32 or body is None:
        sys.exit(f"{path}: not 32-bit float audio (format {fmt}, {bits} bits)")
    count = len(body) // 4
    return channels, struct.unpack(f"<{count}f", body[:count * 4])


def main():
    a_channels, a = samples(sys.argv[1])
    b_channels, b = samples(sys.argv[2])
    tolerance = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
    if a_channels != b_channels or len(a) != len(b):
        print(f"differ in shape: {a_channels} x {len(a) // a_channels} against {b_channels} x {len(b) // b_channels}")
        return 1
    largest = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
    peak = max((abs(x) for x in a), default=0.0)
    print(f"{len(a) // a_channels} frames, peak {peak:.4f}, largest difference {largest:.3g}")
    return 0 if largest <= tolerance and peak > 0.0 else 1


sys.exit(main())
