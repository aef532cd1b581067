#!/usr/bin/env python3
"""Compares the PNG pictures of two folders, name by name, with the golden pictures' tolerance
(tests/GoldenImage.h: no channel off by more than 4, a mean difference of at most 0.05, at most
0.2 % of the pixels off by more than 1). Prints one line a picture, byte-identical, within the
tolerance or not, and exits 1 when any picture is missing or beyond it.

With --edges, pictures of two Mesa versions: Mesa 25 rasterises some edge pixels otherwise than
Mesa 22 (the rims of round markers, lines, cones), so a few pixels may be off by more than 4;
such a picture passes while the mean and the share of pixels off by more than 1 stay within the
tolerance, and is named as differing at edges.

    compare-pictures.py [--edges] FOLDER-A FOLDER-B
"""
import os
import struct
import sys
import zlib

MAX_CHANNEL, MEAN, SHARE_ABOVE_ONE = 4, 0.05, 0.002


def decode(path):
    """(width, height, channels, rows of bytes) of an 8-bit RGB or RGBA PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, width = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA pictures, not interlaced")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def compare(a, b, edges):
    wa, ha, ca, ra = decode(a)
    wb, hb, cb, rb = decode(b)
    if (wa, ha, ca) != (wb, hb, cb):
        return f"sizes differ: {wa}x{ha} and {wb}x{hb}", False
    worst, total, above = 0, 0, 0
    for la, lb in zip(ra, rb):
        for x in range(wa):
            d = [abs(la[x * ca + c] - lb[x * ca + c]) for c in range(3)]
            worst = max(worst, *d)
            total += sum(d)
            above += max(d) > 1
    mean, share = total / (3 * wa * ha), above / (wa * ha)
    text = f"largest channel difference {worst}, mean {mean:.4f}, {above} of {wa * ha} pixels off by more than 1"
    if worst <= MAX_CHANNEL and mean <= MEAN and share <= SHARE_ABOVE_ONE:
        return "within the tolerance: " + text, True
    if edges and mean <= MEAN and share <= SHARE_ABOVE_ONE:
        return "differs at edges: " + text, True
    return "BEYOND THE TOLERANCE: " + text, False


def main():
    args = sys.argv[1:]
    edges = "--edges" in args
    first, second = [a for a in args if a != "--edges"]
    failed = False
    for name in sorted(n for n in os.listdir(first) if n.endswith(".png")):
        other = os.path.join(second, name)
        if not os.path.exists(other):
            print(f"{name}: missing in {second}")
            failed = True
            continue
        with open(os.path.join(first, name), "rb") as f, open(other, "rb") as g:
            if f.read() == g.read():
                print(f"{name}: byte-identical")
                continue
        text, ok = compare(os.path.join(first, name), other, edges)
        print(f"{name}: {text}")
        failed |= not ok
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
