#!/usr/bin/env bash
# In a sanitizer build every command holds the context sentinels, as the test programs do: the
# functions that make and destroy OpenGL contexts are the program's own, so that the leak check
# at the command's exit (and at its workers', the same program) sees a context left behind.
# Arguments: the full commands' programs.
set -euo pipefail
status=0
for program in "$@"; do
  defined=$( (nm --defined-only "$program"; nm -D --defined-only "$program") 2>/dev/null | awk '$2 == "T" { print $3 }' | sort -u)
  for function in eglCreateContext eglDestroyContext glXCreateContext glXDestroyContext; do
    if ! grep -qx "$function" <<<"$defined"; then
      echo "FAIL: $(basename "$program") does not hold the context sentinels ($function is not its own)"
      status=1
    fi
  done
done
exit $status
