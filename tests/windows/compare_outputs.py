#!/usr/bin/env python3
"""Compares what the VST3 module probe wrote for the Linux and the Windows module: every output
within the tolerance (MinGW's tanhf and tanf are not glibc's: they differ in the last bit), and
the state bytes equal. Prints the largest difference, and how fast the difference moves from one
sample to the next (small when it is a slow drift, as the DC blocker gives from last-bit
differences); exits non-zero on any failure."""
import array
import pathlib
import sys

TOLERANCE = 1e-5


def main(linux_dir, windows_dir):
    linux_dir, windows_dir = pathlib.Path(linux_dir), pathlib.Path(windows_dir)
    outputs = sorted(p.name for p in linux_dir.glob("*.f32"))
    failures = 0
    largest = (0.0, "")
    fastest = (0.0, "")
    if not outputs:
        print("FAILED: no outputs from the Linux module")
        return 1

    for name in outputs:
        windows_file = windows_dir / name
        if not windows_file.exists():
            print(f"FAILED: {name}: no output from the Windows module")
            failures += 1
            continue
        linux, windows = array.array("f"), array.array("f")
        linux.frombytes((linux_dir / name).read_bytes())
        windows.frombytes(windows_file.read_bytes())
        if len(linux) != len(windows):
            print(f"FAILED: {name}: {len(windows)} samples from Windows, {len(linux)} from Linux")
            failures += 1
            continue
        differences = [a - b for a, b in zip(linux, windows)]
        difference = max(map(abs, differences))
        # Interleaved stereo: the next sample of a channel is two values on.
        steps = [abs(differences[i + 2] - differences[i]) for i in range(len(differences) - 2)]
        fastest = max(fastest, (max(steps, default=0.0), name))
        peak = max(abs(a) for a in linux)
        largest = max(largest, (difference, name))
        if difference > TOLERANCE:
            print(f"FAILED: {name}: largest difference {difference:.3g} (tolerance {TOLERANCE:g})")
            failures += 1
        if not name.startswith("silence") and peak == 0.0:
            print(f"FAILED: {name}: the Linux module's output is silent")
            failures += 1

    print(f"largest difference between the Linux and Windows outputs: {largest[0]:.3g} ({largest[1]}), "
          f"{len(outputs)} outputs compared")
    print(f"largest change of that difference from one sample to the next: {fastest[0]:.3g} ({fastest[1]})")

    if (linux_dir / "state.bin").read_bytes() != (windows_dir / "state.bin").read_bytes():
        print("FAILED: the state chunks differ")
        failures += 1
    else:
        print(f"ok: the state chunks are equal ({len((linux_dir / 'state.bin').read_bytes())} bytes)")

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
