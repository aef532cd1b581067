#!/usr/bin/env python3
"""Marks every public header's declarations as the shared library's exported API.

The library is compiled with hidden visibility; what the public headers declare is wrapped in
`#pragma GCC visibility push(default)` ... `pop`, so a shared build exports exactly the public
API. Run with --check to list the headers that lack the marks (the install test does)."""
import pathlib, sys

PUSH = "#pragma GCC visibility push(default)"
POP = "#pragma GCC visibility pop"
root = pathlib.Path(__file__).resolve().parent.parent / "include" / "ZARazi"
check = "--check" in sys.argv
missing = []
for header in sorted(root.rglob("*.h")):
    text = header.read_text()
    if "\nnamespace " not in text or PUSH in text:
        continue
    missing.append(str(header.relative_to(root.parent)))
    if check:
        continue
    lines = text.split("\n")
    first = next(i for i, l in enumerate(lines) if l.startswith("namespace "))
    last = max(i for i, l in enumerate(lines) if l.startswith("}  // namespace") or l == "}")
    lines.insert(last + 1, POP)
    lines.insert(first, PUSH + "\n")
    lines[last + 2] = lines[last + 2]
    header.write_text("\n".join(lines).replace(POP + "\n\n", POP + "\n"))
if check and missing:
    print("headers without the export marks:", *missing, sep="\n  ")
    sys.exit(1)
