#!/usr/bin/env bash
# Writes million-line.csv beside this script: a million readings of one sensor, a slow wave
# with noise and a single spike at reading 654,321 (about 11 MB, so it is made, not kept).
#   bash examples/large/make-data.sh
set -euo pipefail
cd "$(dirname "$0")"
awk 'BEGIN {
  srand(21); print "reading,Sensor";
  for (i = 1; i <= 1000000; i++) {
    v = 50 + 20 * sin(i / 40000.0) + 6 * sin(i / 900.0) + 4 * rand();
    if (i == 654321) v = 160;
    printf "%d,%.2f\n", i, v;
  }
}' >million-line.csv.tmp
mv million-line.csv.tmp million-line.csv
