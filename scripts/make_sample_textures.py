#!/usr/bin/env python3
"""Writes the sample data's textures: ground, water, sky, horizon and the road surfaces of
"roadtype.txt" as 24-bit BMP files, and the reflection map "envtest1.tga" as a 24-bit TGA.

Every image is made from sums of sines of whole periods, so each one tiles seamlessly. A road
texture runs across the road in u (0 at one edge, 1 at the other) and along it in v.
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


def write_tga(path, size, pixel):
    image = bytearray()
    for y in range(size - 1, -1, -1):  # rows from the bottom, as the header's descriptor 0 says
        for x in range(size):
            r, g, b = (max(0, min(255, int(c))) for c in pixel(x / size, y / size))
            image += bytes((b, g, r))
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, size, size, 24, 0)
    with open(path, 'wb') as f:
        f.write(header + image)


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


def road(seed, base, spread, markings, stones=0.0):
    """A road surface: the base colour with grain, stones (a share of pixels lighter or darker by
    up to 60), and painted lines. markings holds (u centre, half width, colour, dashed) tuples; a
    dashed line is painted on half of v."""
    grain = tiling_noise(seed, 5)
    rng = random.Random(seed)
    stone = {}

    def pixel(u, v):
        n = grain(u, v)
        colour = tuple(c + spread * n for c in base)
        key = (round(u * 4096), round(v * 4096))
        if key not in stone:
            stone[key] = rng.uniform(-60, 60) if rng.random() < stones else 0.0
        colour = tuple(c + stone[key] for c in colour)
        for centre, half, paint, dashed in markings:
            if abs(u - centre) <= half and (not dashed or (v * 4) % 1.0 < 0.5):
                wear = 0.85 + 0.15 * n  # the paint is worn where the grain is dark
                colour = tuple(p * wear for p in paint)
        return colour
    return pixel


def dirt_track(seed):
    # Two darker, smoother ruts where the wheels run, grass creeping in at the edges.
    grain = tiling_noise(seed, 5)

    def pixel(u, v):
        n = grain(u, v)
        rut = min(abs(u - 0.3), abs(u - 0.7))
        depth = max(0.0, 1.0 - rut / 0.08)
        edge = max(0.0, 1.0 - min(u, 1.0 - u) / 0.12)
        base = (140 - 30 * depth, 110 - 28 * depth, 75 - 20 * depth)
        grass = (90, 120, 60)
        return tuple(b + (g - b) * edge * (0.5 + 0.5 * n) + 25 * n * (1.0 - depth)
                     for b, g in zip(base, grass))
    return pixel


def reflection():
    # A sphere map of the world around a shiny object: sky above, a bright horizon, ground below.
    def pixel(u, v):
        dx, dy = 2.0 * u - 1.0, 2.0 * v - 1.0
        r = min(1.0, math.hypot(dx, dy))
        up = -dy  # the top of the map looks up
        if up >= 0.0:
            t = up
            sky = (120 + 80 * (1 - t), 160 + 70 * (1 - t), 230 + 25 * (1 - t))
        else:
            t = -up
            sky = (150 - 60 * t, 140 - 50 * t, 110 - 40 * t)
        rim = max(0.0, r - 0.85) / 0.15  # the edge of the sphere fades to the horizon's haze
        return tuple(c + (235 - c) * rim for c in sky)
    return pixel


WHITE = (235, 235, 230)
YELLOW = (230, 190, 40)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make_sample_textures.py DATA_FOLDER')
    folder = sys.argv[1]
    write_bmp(folder + '/gdirt1.bmp', 128, ground(1, (135, 110, 80), 40))
    write_bmp(folder + '/tgrass2.bmp', 128, ground(2, (80, 130, 60), 35))
    write_bmp(folder + '/hg44sa1.bmp', 64, water())
    write_bmp(folder + '/sky1.bmp', 256, sky())
    write_bmp(folder + '/hills.bmp', 256, hills())
    asphalt = (70, 70, 75)
    write_bmp(folder + '/roadseg.bmp', 64,
              road(21, asphalt, 12, [(0.5, 0.02, WHITE, True)]))
    write_bmp(folder + '/ra22_a22.bmp', 64,
              road(22, asphalt, 12, [(0.06, 0.02, WHITE, False), (0.94, 0.02, WHITE, False),
                                     (0.5, 0.02, YELLOW, True)]))
    write_bmp(folder + '/rh44_h44.bmp', 128,
              road(23, asphalt, 10, [(0.04, 0.012, WHITE, False), (0.96, 0.012, WHITE, False),
                                     (0.27, 0.01, WHITE, True), (0.73, 0.01, WHITE, True),
                                     (0.49, 0.008, YELLOW, False), (0.51, 0.008, YELLOW, False)]))
    write_bmp(folder + '/rg11_g11.bmp', 64, road(24, (150, 145, 135), 30, [], stones=0.35))
    write_bmp(folder + '/rd11_d11.bmp', 64, dirt_track(25))
    write_tga(folder + '/envtest1.tga', 64, reflection())


if __name__ == '__main__':
    main()
