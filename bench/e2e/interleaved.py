#!/usr/bin/env python3
"""Times whole processes side by side, interleaved: every round runs each command once, in an
order shuffled per round, so that a change of load on the machine reaches every command alike.

  interleaved.py OUT.json ROUNDS WARMUP NAME=COMMAND...

Writes the wall times of every run (seconds) to OUT.json as {"NAME": [t, ...], ...}, and the
processor time of each (user and system, Mesa's threads included) as "NAME:cpu"."""
import json, random, resource, shlex, subprocess, sys, time

out, rounds, warmup = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
commands = [arg.split("=", 1) for arg in sys.argv[4:]]
times = {name: [] for name, _ in commands}
times.update({name + ":cpu": [] for name, _ in commands})
rng = random.Random(1)
for r in range(warmup + rounds):
    order = commands[:]
    rng.shuffle(order)
    for name, command in order:
        u0 = resource.getrusage(resource.RUSAGE_CHILDREN)
        t0 = time.perf_counter()
        subprocess.run(shlex.split(command), check=True, stdout=subprocess.DEVNULL)
        t = time.perf_counter() - t0
        u1 = resource.getrusage(resource.RUSAGE_CHILDREN)
        if r >= warmup:
            times[name].append(t)
            times[name + ":cpu"].append(u1.ru_utime - u0.ru_utime + u1.ru_stime - u0.ru_stime)
json.dump(times, open(out, "w"))
