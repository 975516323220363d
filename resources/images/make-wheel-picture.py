#!/usr/bin/env python3
"""Writes PerformanceWheel.png: the wheels' texture, a ribbed cylinder face in a 376 x 1225 strip
at (440, 15) of a 1254 x 1254 picture, transparent elsewhere. Pure Python, no image library."""
import math
import struct
import zlib

SIZE = 1254
STRIP_X, STRIP_Y, STRIP_W, STRIP_H = 440, 15, 376, 1225
RIDGES = 46


def strip_pixel(x, y):
    theta = (y / (STRIP_H - 1) - 0.5) * math.pi * 0.96  # the face turns away at both ends
    facing = math.cos(theta)
    ridge = 0.5 + 0.5 * math.cos(math.sin(theta) * RIDGES * math.pi)
    across = x / (STRIP_W - 1) - 0.5
    side = 1.0 - 0.55 * (2.0 * abs(across)) ** 3   # darker towards the rims
    light = (0.18 + 0.62 * facing ** 1.6) * (0.72 + 0.28 * ridge) * side
    grey = int(max(0, min(255, 22 + 150 * light)))
    return bytes((grey, min(255, grey + 6), min(255, grey + 12), 255))


def main():
    empty = bytes(4 * SIZE)
    rows = []
    for y in range(SIZE):
        if STRIP_Y <= y < STRIP_Y + STRIP_H:
            line = bytearray(empty)
            for x in range(STRIP_W):
                i = 4 * (STRIP_X + x)
                line[i:i + 4] = strip_pixel(x, y - STRIP_Y)
            rows.append(b"\x00" + bytes(line))
        else:
            rows.append(b"\x00" + empty)
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open("PerformanceWheel.png", "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
