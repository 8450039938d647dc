#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: the scenes of the render hash test (geometry, depth,
sampling, antialiasing, gap, rotation, stretch, tiles, path), each in the input layout that
render_fuzzer.cpp reads, at full size and at uneven downsample factors."""
import os
import struct
import sys

# geometry, depth, sample, antialias, gap, rotation, stretch, tile, classic
SCENES = [
    ("Square", 8, "Average", 1, 0, 0, 0, 0, 0), ("Square", 16, "Average", 1, 0, 17.5, 0, 0, 0),
    ("Square", 32, "Average", 1, 0, 17.5, 0, 0, 0), ("Square", 8, "Center", 1, 1.5, 17.5, 0, 0, 0),
    ("Square", 8, "Average", 0, 1.5, 17.5, 1, 0, 0), ("Square", 8, "Average", 1, 1.5, 17.5, 1, 40, 0),
    ("Square", 16, "Center", 0, 0, 30, 0, 0, 1), ("Square", 32, "Center", 1, 2, 30, 1, 32, 0),
    ("Square", 8, "Average", 1, 1, 17.5, 2, 0, 0), ("Diamond", 8, "Average", 1, 0, 0, 0, 0, 0),
    ("Diamond", 16, "Average", 1, 0, 17.5, 0, 0, 0), ("Diamond", 8, "Center", 1, 1.5, 17.5, 0, 0, 0),
    ("Diamond", 8, "Average", 1, 1.5, 17.5, 1, 40, 0), ("Diamond", 16, "Center", 0, 0, 30, 0, 0, 1),
    ("Diamond", 32, "Center", 1, 2, 30, 1, 32, 0), ("Triangle", 8, "Average", 1, 0, 0, 0, 0, 0),
    ("Triangle", 32, "Average", 1, 0, 17.5, 0, 0, 0), ("Triangle", 8, "Average", 0, 1.5, 17.5, 1, 0, 0),
    ("Triangle", 16, "Center", 0, 0, 30, 0, 0, 1), ("Triangle", 8, "Average", 1, 1, 17.5, 2, 0, 0),
    ("Hex", 8, "Average", 1, 0, 0, 0, 0, 0), ("Hex", 16, "Average", 1, 0, 17.5, 0, 0, 0),
    ("Hex", 8, "Center", 1, 1.5, 17.5, 0, 0, 0), ("Hex", 8, "Average", 1, 1.5, 17.5, 1, 40, 0),
    ("Hex", 16, "Center", 0, 0, 30, 0, 0, 1), ("Hex", 32, "Center", 1, 2, 30, 1, 32, 0),
    ("Hex", 8, "Center", 0, 0, 0, 2, 0, 0),
]
GEOMETRIES = ["Square", "Diamond", "Triangle", "Hex"]
DEPTHS = {8: 0, 16: 1, 32: 2}
GRID_ROTATION = 5  # parameter index; its raw value is the angle in 16.16 fixed point


def factor(num, den):
    return (den - 1) | ((num - 1) << 3)


def encode(scene, size, fx, fy):
    geometry, depth, sample, aa, gap, rotation, stretch, tile, classic = scene
    out = bytearray([classic | DEPTHS[depth] << 1, 0, size, size, factor(*fx), factor(*fy), 0])
    if classic:
        out += bytes([0])
    else:
        # tile x (tile - 8) pixels of the hash test become 2 x 2 uneven tiles here
        out += bytes([0, 0x80 | 1 << 2 | 1 if tile else 0])
    out += struct.pack("<H", 1 << (GRID_ROTATION - 1))
    out += bytes([0xC0]) + struct.pack("<i", round(rotation * 65536))
    out += bytes([0])  # no faults
    scale_u, scale_v = {0: (100, 100), 1: (130, 80), 2: (14, 400)}[stretch]
    look = GEOMETRIES.index(geometry) | (sample == "Center") << 3 | aa << 4 | round(gap / 0.75) << 5
    out += bytes([look, 10, 0, (scale_u - 10) // 2, min(255, (scale_v - 10) // 2), 0, 40 % (size + 1),
                  27 % (size + 1), 7])
    return bytes(out)


def main(directory):
    os.makedirs(directory, exist_ok=True)
    for i, scene in enumerate(SCENES):
        for j, (fx, fy) in enumerate([((1, 1), (1, 1)), ((1, 2), (1, 3)), ((2, 3), (3, 4))]):
            with open(os.path.join(directory, "scene-%02d-%d" % (i, j)), "wb") as f:
                f.write(encode(scene, 32, fx, fy))


if __name__ == "__main__":
    main(sys.argv[1])
