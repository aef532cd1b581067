#!/usr/bin/env bash
# Start-up of the commands: --version, --help and --list answered by the front ends in bin/
# against the same options given to the full commands in libexec/zarazi/ (which load the
# renderer, GL, font and imaging libraries), and a process that only makes a GL context
# (e2e_rawgl drawing one bar at 1 x 1 into a 1 x 1 PNG) and /bin/true for scale. Wall time of whole processes,
# median of RUNS runs each, run in turn; the shared libraries each one loads, from LD_DEBUG.
# Prints a Markdown table.
#
#   bash bench/startup.sh [BUILD_DIR] [RUNS]     (default build and 101)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-101}
python3 - "$build" "$runs" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
build, runs = sys.argv[1], int(sys.argv[2])
front, full = f"{build}/bin", f"{build}/libexec/zarazi"
cases = [(c, a) for c in ("zarazi-render", "zarazi-viewer") for a in ("--version", "--help", "--list")]
cases.append(("zarazi-serve", "--help"))
env = dict(os.environ)
env.pop("DISPLAY", None)
work = tempfile.mkdtemp()
rawgl = [f"{build}/bin/e2e_rawgl", "--size", "1x1", "--n", "1", "--out", f"{work}/gl.png"] if os.path.exists(f"{build}/bin/e2e_rawgl") else None

def libraries(cmd):
    r = subprocess.run(cmd, env=dict(env, LD_DEBUG="libs"), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return len({l.split("calling init: ")[1] for l in r.stderr.splitlines() if "calling init: " in l})

commands = {}
for c, a in cases:
    commands[(c, a, "front")] = [f"{front}/{c}", a]
    commands[(c, a, "full")] = [f"{full}/{c}", a]
if rawgl:
    commands[("GL context", "", "full")] = rawgl
# What starting any process costs here, for scale.
commands[("true", "", "full")] = ["/bin/true"]
times = {k: [] for k in commands}
for _ in range(runs):
    for k, cmd in commands.items():
        t = time.perf_counter()
        subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[k].append(time.perf_counter() - t)
ms = {k: statistics.median(v) * 1000 for k, v in times.items()}
print(f"| command | front end | libraries | full command | libraries | front / full |")
print("|---|---:|---:|---:|---:|---:|")
for c, a in cases:
    f, g = ms[(c, a, "front")], ms[(c, a, "full")]
    print(f"| `{c} {a}` | {f:.2f} ms | {libraries(commands[(c, a, 'front')])} | {g:.2f} ms | "
          f"{libraries(commands[(c, a, 'full')])} | {f / g:.3f} |")
if rawgl:
    print(f"| a process that makes a GL context | | | {ms[('GL context', '', 'full')]:.2f} ms | {libraries(rawgl)} | |")
os.remove(f"{work}/gl.png")
os.rmdir(work)
print(f"| `/bin/true` | | | {ms[('true', '', 'full')]:.2f} ms | {libraries(['/bin/true'])} | |")
PY
