"""Every road to a picture gives the same bytes: each example chart drawn by the render command,
by its --jobs workers, by the service over HTTP on 127.0.0.1, by the Python module, and drawn
in streamed bands, at 800 x 600 and at 4000 x 3000 (drawn in portions).

    same_bytes_test.py BUILD_DIR EXAMPLES_DIR
"""

import http.client
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

build = pathlib.Path(sys.argv[1]).resolve()
examples = pathlib.Path(sys.argv[2]).resolve()
render = str(build / "bin" / "zarazi-render")
serve = str(build / "bin" / "zarazi-serve")
sys.path.insert(0, str(build / "python"))
import zarazi  # noqa: E402

# The portions the size rule chooses above 3840 x 2160 pixels; one band of the whole below.
SIZES = {(800, 600): "800x600", (4000, 3000): "2048x1024"}
failures = []


def check(what, got, want):
    if got != want:
        failures.append(what)
        print(f"FAIL: {what}: {len(got)} bytes, not the command's {len(want)}", file=sys.stderr)


work = pathlib.Path(tempfile.mkdtemp(prefix="zarazi-same-bytes-"))
service = None
try:
    # Each example with its size written in, beside the data files the examples name.
    charts = {}
    for (w, h) in SIZES:
        folder = work / f"{w}x{h}"
        folder.mkdir()
        for data in examples.iterdir():
            if data.is_file() and data.suffix != ".json":
                shutil.copy(data, folder)
        for path in sorted(examples.glob("*.json")):
            chart = json.loads(path.read_text())
            chart["size"] = {"width": w, "height": h}
            (folder / path.name).write_text(json.dumps(chart))
            charts.setdefault((w, h), []).append(folder / path.name)

    service = subprocess.Popen([serve, "--listen", "127.0.0.1:0", "--workers", "2", "--data-dir", str(work),
                                "--max-pixels", str(4000 * 3000)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = int(service.stdout.readline().strip().rsplit(":", 1)[-1])

    for (w, h), paths in charts.items():
        folder = paths[0].parent
        out = work / f"out-{w}x{h}"
        args = [a for p in paths for a in ("--chart", str(p))]
        subprocess.run([render, *args, "--jobs", "1", "--outdir", str(out / "command")], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([render, *args, "--jobs", "4", "--outdir", str(out / "jobs")], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([render, *args, "--jobs", "4", "--portions", SIZES[(w, h)], "--stream", "--outdir", str(out / "bands")],
                       check=True, stdout=subprocess.DEVNULL)
        for path in paths:
            name = path.stem
            want = (out / "command" / f"{name}.png").read_bytes()
            check(f"{name} at {w}x{h} by --jobs 4", (out / "jobs" / f"{name}.png").read_bytes(), want)
            check(f"{name} at {w}x{h} in streamed bands", (out / "bands" / f"{name}.png").read_bytes(), want)
            check(f"{name} at {w}x{h} by the Python module", zarazi.Chart(str(path)).render("png"), want)
            # The service reads data files relative to its --data-dir.
            body = json.loads(path.read_text())
            if "data" in body:
                body["data"] = f"{folder.name}/{body['data']}"
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            connection.request("POST", "/render", body=json.dumps(body), headers={"Content-Type": "application/json"})
            reply = connection.getresponse()
            got = reply.read()
            connection.close()
            if reply.status != 200:
                failures.append(f"{name} at {w}x{h} by the service")
                print(f"FAIL: {name} at {w}x{h}: the service answered {reply.status} {got[:200]!r}", file=sys.stderr)
            else:
                check(f"{name} at {w}x{h} by the service", got, want)
finally:
    if service:
        service.terminate()
        service.wait(timeout=30)
    shutil.rmtree(work, ignore_errors=True)

sys.exit(1 if failures else 0)
