#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks a Debian copyright file the way a reader of the machine-readable format relies on it:
it parses strictly (python3-debian: fields, Files paragraphs with a Copyright), every licence a Files paragraph names has its text (inline
or in a License paragraph of its own), no License paragraph goes unused, our files (Files: *)
are GPL-3+, and every GPL licence points to the text in /usr/share/common-licenses.
Prints one line per fault; exit status 1 when there is one.
  check-copyright.py COPYRIGHT"""
import sys

from debian.copyright import Copyright, Error

OURS = "GPL-3+"


def faults(path):
    try:
        with open(path, encoding="utf-8") as text:
            copyright = Copyright(text, strict=True)
    except (Error, ValueError) as error:
        return [f"not a machine-readable copyright file: {error}"]

    found = []
    standalone = {p.license.synopsis: p.license for p in copyright.all_license_paragraphs()}
    used = set()
    files_paragraphs = list(copyright.all_files_paragraphs())
    if not files_paragraphs:
        found.append("no Files paragraph")

    for paragraph in files_paragraphs:
        licence = paragraph.license
        if licence is None:
            found.append(f"Files: {' '.join(paragraph.files)} names no licence")
            continue
        used.add(licence.synopsis)
        if not licence.text.strip() and not standalone.get(licence.synopsis, licence).text.strip():
            found.append(f"licence {licence.synopsis} has no text, inline or in a License paragraph")
        if paragraph.files == ("*",) and licence.synopsis != OURS:
            found.append(f"Files: * is under {licence.synopsis}, not {OURS}")

    for name in sorted(set(standalone) - used):
        found.append(f"License paragraph {name} is used by no Files paragraph")

    for name, licence in standalone.items():
        if name.startswith("GPL-") and "/usr/share/common-licenses/GPL-" not in licence.text:
            found.append(f"licence {name} does not point to its text in /usr/share/common-licenses")

    return found


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    problems = faults(sys.argv[1])
    for problem in problems:
        print(f"{sys.argv[1]}: {problem}")
    sys.exit(1 if problems else 0)
