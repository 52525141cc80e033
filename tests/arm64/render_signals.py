#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The signals scripts/test-arm64.sh renders through tarvik-render, and the renders' samples.
  render_signals.py inputs DIR         writes NAME.wav (stereo, 48 kHz, 32-bit float) for each signal
  render_signals.py samples DIR WAV... writes each WAV's samples (interleaved float32) to DIR/NAME.f32
"""
import array
import math
import pathlib
import struct
import sys

RATE = 48000
LENGTH = RATE  # one second each


def noise(i, c):
    x = ((i * 2 + c) * 2654435761) & 0xFFFFFFFF
    x ^= x >> 15
    x = (x * 2246822519) & 0xFFFFFFFF
    x ^= x >> 13
    return x / 4294967296.0 * 1.6 - 0.8


SIGNALS = {
    "silence": lambda i, c: 0.0,
    "impulse": lambda i, c: 1.0 if i == 0 else 0.0,
    "sine440": lambda i, c: 0.5 * math.sin(2 * math.pi * 440 * i / RATE + c * 0.3),
    "sweep": lambda i, c: 0.7 * math.sin(2 * math.pi * (20 * i / RATE + 0.5 * 4000 * (i / RATE) ** 2)),
    "noise": noise,
    "fullScale": lambda i, c: 1.0 if (i // 24) % 2 == 0 else -1.0,
}


def write_wav(path, samples):
    data = array.array("f", samples).tobytes()
    channels, bits = 2, 32
    fmt = struct.pack("<HHIIHH", 3, channels, RATE, RATE * channels * bits // 8, channels * bits // 8, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    path.write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


def wav_samples(path):
    """The data chunk of a WAV file: the renderer writes 32-bit float samples."""
    raw = path.read_bytes()
    assert raw[:4] == b"RIFF" and raw[8:12] == b"WAVE", f"{path} is not a WAV file"
    offset = 12
    while offset + 8 <= len(raw):
        name, size = raw[offset:offset + 4], struct.unpack("<I", raw[offset + 4:offset + 8])[0]
        if name == b"data":
            return raw[offset + 8:offset + 8 + size]
        offset += 8 + size + (size & 1)
    raise ValueError(f"{path} has no data chunk")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "inputs":
        folder = pathlib.Path(sys.argv[2])
        for name, signal in SIGNALS.items():
            write_wav(folder / f"{name}.wav", [signal(i, c) for i in range(LENGTH) for c in range(2)])
        return 0
    if len(sys.argv) >= 3 and sys.argv[1] == "samples":
        folder = pathlib.Path(sys.argv[2])
        for wav in map(pathlib.Path, sys.argv[3:]):
            (folder / (wav.stem + ".f32")).write_bytes(wav_samples(wav))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
