#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compares what the VST3 module probe wrote for the Linux module with another run of it (the
Windows module under Wine): the state bytes equal, and every output the same but for what the C
libraries' float functions account for.

MinGW's tanhf and tanf are not glibc's: they differ in the last bit. The chain's 5 Hz DC blocker
follows the drive and the clipper, so such last-bit differences add up into a slow drift of up to
a few 1e-3 on loud signals: far above 1e-5, yet changing by only about 1e-6 from one sample to the
next. So each output's difference must
- change by at most TOLERANCE from one sample to the next, or, given the reference run below,
  by at most twice the fastest change that run shows (a processing fault, such as a wrong
  coefficient, gain or block boundary, shows there at once), and
- stay within TOLERANCE, or, given a reference run of the Linux module with tanhf and tanf one
  ulp off (--scale DIR), within twice the largest difference that run shows.
The arm64 build is compared the same way (glibc's arm64 tanhf differs from amd64's in the last
bits of about 1 % of its results).
  compare_outputs.py LINUX_DIR OTHER_DIR [--name NAME] [--reference NAME] [--scale DIR] [--each]
                     [--without-state]
Prints the largest difference and its fastest change (--each: for every output); exits non-zero
on any failure. --without-state: the folders hold outputs only (renders), no state.bin."""
import argparse
import array
import pathlib
import sys

TOLERANCE = 1e-5


def read(path):
    samples = array.array("f")
    samples.frombytes(path.read_bytes())
    return samples


def differences(linux_dir, other_dir, name):
    linux, other = read(linux_dir / name), read(other_dir / name)
    if len(linux) != len(other):
        return linux, None
    return linux, [a - b for a, b in zip(linux, other)]


def largest_step(diff):
    # Interleaved stereo: the next sample of a channel is two values on.
    return max((abs(diff[i + 2] - diff[i]) for i in range(len(diff) - 2)), default=0.0)


def largest_difference(linux_dir, other_dir):
    """The largest difference and the largest change of a difference from one sample to the next."""
    largest = step = 0.0
    for path in linux_dir.glob("*.f32"):
        _, diff = differences(linux_dir, other_dir, path.name)
        if diff is None:
            return float("inf"), float("inf")
        largest = max(largest, max(map(abs, diff), default=0.0))
        step = max(step, largest_step(diff))
    return largest, step


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("linux_dir", type=pathlib.Path)
    parser.add_argument("other_dir", type=pathlib.Path)
    parser.add_argument("--name", default="Windows")
    parser.add_argument("--reference", default="Linux")
    parser.add_argument("--scale", type=pathlib.Path)
    parser.add_argument("--each", action="store_true")
    parser.add_argument("--without-state", action="store_true")
    args = parser.parse_args()
    reference = args.reference

    limit = step_limit = TOLERANCE
    if args.scale is not None:
        scale, scale_step = largest_difference(args.linux_dir, args.scale)
        limit = max(TOLERANCE, 2.0 * scale)
        # Loud renders at full drive also change their difference a little faster than 1e-5 a
        # sample when only tanhf is one ulp off.
        step_limit = max(TOLERANCE, 2.0 * scale_step)
        print(f"the {reference} module against itself with tanhf and tanf one ulp off: largest difference {scale:.3g}, "
              f"changing by at most {scale_step:.3g} a sample; limits {limit:.3g} and {step_limit:.3g}")

    outputs = sorted(p.name for p in args.linux_dir.glob("*.f32"))
    if not outputs:
        print(f"FAILED: no outputs from the {reference} module")
        return 1

    failures = 0
    largest = (0.0, "")
    fastest = (0.0, "")
    for name in outputs:
        if not (args.other_dir / name).exists():
            print(f"FAILED: {name}: no output from the {args.name} module")
            failures += 1
            continue
        linux, diff = differences(args.linux_dir, args.other_dir, name)
        if diff is None:
            print(f"FAILED: {name}: the {args.name} output has another length")
            failures += 1
            continue
        difference = max(map(abs, diff))
        step = largest_step(diff)
        largest = max(largest, (difference, name))
        fastest = max(fastest, (step, name))
        if args.each:
            print(f"  {name}: largest difference {difference:.3g}, changing by at most {step:.3g} a sample")
        if difference > limit:
            print(f"FAILED: {name}: largest difference {difference:.3g} (limit {limit:.3g})")
            failures += 1
        if step > step_limit:
            print(f"FAILED: {name}: the difference changes by {step:.3g} from one sample to the next "
                  f"(limit {step_limit:.3g})")
            failures += 1
        if not name.startswith("silence") and max(map(abs, linux)) == 0.0:
            print(f"FAILED: {name}: the {reference} module's output is silent")
            failures += 1

    print(f"largest difference between the {reference} and {args.name} outputs: {largest[0]:.3g} ({largest[1]}), "
          f"{len(outputs)} outputs compared")
    print(f"largest change of that difference from one sample to the next: {fastest[0]:.3g} ({fastest[1]})")

    if args.without_state:
        pass
    elif (args.linux_dir / "state.bin").read_bytes() != (args.other_dir / "state.bin").read_bytes():
        print("FAILED: the state chunks differ")
        failures += 1
    else:
        print(f"ok: the state chunks are equal ({len((args.linux_dir / 'state.bin').read_bytes())} bytes)")

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
