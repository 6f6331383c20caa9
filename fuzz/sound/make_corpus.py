#!/usr/bin/env python3
"""Rewrites corpus/wav: small 16-bit PCM WAV files and bad twins of them."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "wav")


def wav(channels, rate, values, fmt=1, bits=16, align=None, extra=b""):
    data = struct.pack("<%dh" % len(values), *values)
    align = channels * 2 if align is None else align
    header = struct.pack("<HHIIHH", fmt, channels, rate, rate * channels * 2, align, bits)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", 16) + header + extra + b"data" +
            struct.pack("<I", len(data)) + data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    files = {
        "mono.wav": wav(1, 22050, [0, 1000, -1000, 32767, -32768, 5, 6, 7]),
        "stereo.wav": wav(2, 44100, [1, -1, 2, -2, 3, -3]),
        "list_chunk.wav": wav(1, 11025, [9, 8, 7], extra=b"LIST" + struct.pack("<I", 3) + b"abc\0"),
        "bits8.wav": wav(1, 22050, [1, 2], bits=8),
        "float.wav": wav(1, 22050, [1, 2], fmt=3),
        "align.wav": wav(2, 22050, [1, 2], align=2),
    }
    bad = bytearray(wav(1, 22050, [1, 2, 3]))
    struct.pack_into("<I", bad, 40, 0xFFFFFFF0)  # the data chunk claims 4 GB
    files["data_size.wav"] = bytes(bad)
    os.makedirs(HERE, exist_ok=True)
    for name, image in files.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(image)


if __name__ == "__main__":
    main()
