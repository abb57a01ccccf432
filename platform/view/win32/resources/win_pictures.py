#!/usr/bin/env python3
"""Turns the artwork's PNG files into the formats a Windows resource script
takes: a 24-bit BMP for each picture and an ICO for the window icon.

Only the standard library is used (the build machine needs nothing more).
Reads 8-bit RGB and RGBA PNG files without interlace, as the artwork is made.
Run: win_pictures.py OUTPUT_FOLDER ICON.png PICTURE.png...
"""
import os
import struct
import sys
import zlib


def read_png(path):
    """Returns (width, height, rows) with rows of (r, g, b, a) tuples."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, color, _, _, interlace = header
    if depth != 8 or color not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlace is read")
    channels = 3 if color == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 0xFF
        previous = line
        rows.append([tuple(line[x * channels:x * channels + channels]) + ((255,) if channels == 3 else ())
                     for x in range(width)])
    return width, height, rows


def dib(width, height, rows, bits):
    """A bottom-up DIB: header and pixels, BGR (24 bits) or BGRA (32 bits)."""
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b, a in row:
            line += bytes((b, g, r)) if bits == 24 else bytes((b, g, r, a))
        line += b"\0" * (-len(line) % 4)
        pixels += line
    return width, height, pixels


def write_bmp(path, png):
    width, height, rows = read_png(png)
    _, _, pixels = dib(width, height, rows, 24)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info)))
        f.write(info + pixels)


def write_ico(path, png):
    width, height, rows = read_png(png)
    _, _, pixels = dib(width, height, rows, 32)
    # The AND mask: one bit a pixel, set where the picture is transparent.
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray((width + 7) // 8)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                line[x // 8] |= 0x80 >> (x % 8)
        line += b"\0" * (-len(line) % 4)
        mask += line
    # An icon's DIB header counts the colour and the mask rows together.
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + pixels + mask
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 6 + 16))
        f.write(image)


def main():
    out, icon, pictures = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(out, exist_ok=True)
    write_ico(os.path.join(out, os.path.splitext(os.path.basename(icon))[0] + ".ico"), icon)
    for png in pictures:
        write_bmp(os.path.join(out, os.path.splitext(os.path.basename(png))[0] + ".bmp"), png)


if __name__ == "__main__":
    main()
