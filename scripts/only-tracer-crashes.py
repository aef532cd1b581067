#!/usr/bin/env python3
"""Exits 0 when every test that failed in the last ctest run of a folder failed only because
LeakSanitizer's tracer crashed at the process's exit, after the test itself had passed.

    python3 scripts/only-tracer-crashes.py BUILD/Testing/Temporary
"""
import pathlib
import re
import sys

folder = pathlib.Path(sys.argv[1])
failed_file = folder / "LastTestsFailed.log"
if not failed_file.exists():
    sys.exit(1)
failed = [line.split(":", 1)[1].strip() for line in failed_file.read_text().splitlines() if ":" in line]
log = (folder / "LastTest.log").read_text(errors="replace")
# Each test's part of the log runs from its "Testing:" line to its "end time" line.
parts = {m.group(1).strip(): m.group(2)
         for m in re.finditer(r"^\d+/\d+ Testing: (.+?)\n(.*?)\"[^\n]*\" end time", log, re.S | re.M)}
for name in failed:
    part = parts.get(name)
    if part is None or "Tracer caught signal" not in part or "LeakSanitizer has encountered a fatal error" not in part \
            or "ERROR: AddressSanitizer" in part or "runtime error:" in part or re.search(r":\d+: Failure", part):
        print(f"only-tracer-crashes: {name} failed otherwise", file=sys.stderr)
        sys.exit(1)
print(f"only-tracer-crashes: {len(failed)} test(s) failed only in LeakSanitizer's tracer")
