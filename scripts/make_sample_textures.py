#!/usr/bin/env python3
"""Writes the sample data's textures as 24-bit BMP files: ground, water, sky and horizon.

Every image is made from sums of sines of whole periods, so each one tiles seamlessly.
usage: make_sample_textures.py DATA_FOLDER
"""
import math
import random
import struct
import sys


def write_bmp(path, size, pixel):
    row_bytes = size * 3
    image = bytearray()
    for y in range(size - 1, -1, -1):  # BMP rows run bottom to top
        for x in range(size):
            r, g, b = (max(0, min(255, int(c))) for c in pixel(x / size, y / size))
            image += bytes((b, g, r))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(image), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, size, size, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + image)
    assert row_bytes % 4 == 0


def tiling_noise(seed, octaves):
    rng = random.Random(seed)
    waves = []
    for octave in range(octaves):
        frequency = 2 ** (octave + 1)
        for _ in range(4):
            fx = rng.randint(-frequency, frequency)
            fy = rng.randint(-frequency, frequency)
            waves.append((fx, fy, rng.uniform(0, 2 * math.pi), 1.0 / frequency))
    total = sum(w[3] for w in waves)

    def noise(u, v):
        s = sum(a * math.sin(2 * math.pi * (fx * u + fy * v) + p) for fx, fy, p, a in waves)
        return s / total  # about -1 .. 1
    return noise


def ground(seed, base, spread):
    noise = tiling_noise(seed, 5)
    return lambda u, v: tuple(c + spread * noise(u, v) for c in base)


def water():
    # The terrain draws its water at half brightness and half opacity over the lake bed, so the
    # texture is bright, with ripples strong enough to show through.
    noise = tiling_noise(7, 3)

    def pixel(u, v):
        n = noise(u, v)
        crest = max(0.0, n - 0.3) * 2.5  # light on the ripples' crests
        return (70 + 50 * n + 160 * crest, 170 + 60 * n + 80 * crest, 255)
    return pixel


def sky():
    noise = tiling_noise(11, 4)

    def pixel(u, v):
        # v = 0 at the top of the sky, 1 where it meets the horizon band.
        blue = (60 + 120 * v, 110 + 100 * v, 200 + 45 * v)
        cloud = max(0.0, noise(u, v * 0.5) - 0.15) * 1.6
        return tuple(c + (250 - c) * min(cloud, 1.0) for c in blue)
    return pixel


def hills():
    ridge = tiling_noise(13, 3)

    def pixel(u, v):
        haze = (180, 210, 245)  # the sky's colour at the bottom of the sky texture
        top = 0.45 + 0.25 * ridge(u, 0.0)
        if v < top:
            return haze
        depth = (v - top) / (1.0 - top)
        return tuple(h + (g - h) * min(1.0, 0.5 + depth)
                     for h, g in zip(haze, (95, 125, 110)))
    return pixel


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make_sample_textures.py DATA_FOLDER')
    folder = sys.argv[1]
    write_bmp(folder + '/gdirt1.bmp', 128, ground(1, (135, 110, 80), 40))
    write_bmp(folder + '/tgrass2.bmp', 128, ground(2, (80, 130, 60), 35))
    write_bmp(folder + '/hg44sa1.bmp', 64, water())
    write_bmp(folder + '/sky1.bmp', 256, sky())
    write_bmp(folder + '/hills.bmp', 256, hills())


if __name__ == '__main__':
    main()
