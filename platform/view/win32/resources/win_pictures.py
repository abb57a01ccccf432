#!/usr/bin/env python3
"""Turns the artwork's PNG files into the formats a Windows resource script
takes: a BMP for each picture and an ICO for the window icon.

The pictures are drawn in few colours (at most 256 each), with long runs of
one colour, so each is stored with a palette and run-length compressed
(BI_RLE8), which the system's LoadImage decodes itself: a tenth of the size
and less of the plain pixels.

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


def bgra_pixels(rows):
    """The pixels of a bottom-up 32-bit DIB, BGRA."""
    return b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)


def rle8_row(indices):
    """One row in BI_RLE8: runs as (count, index), stretches of three or more
    single pixels in absolute mode (0, count, indices, padded to 16 bits)."""
    out, i, n = bytearray(), 0, len(indices)

    def run_at(j):
        k = j
        while k < n and k - j < 255 and indices[k] == indices[j]:
            k += 1
        return k - j

    while i < n:
        run = run_at(i)
        if run >= 2:
            out += bytes((run, indices[i]))
            i += run
            continue
        start = i
        while i < n and i - start < 255 and run_at(i) < 2:
            i += 1
        if i - start >= 3:
            out += bytes((0, i - start)) + bytes(indices[start:i]) + b"\0" * ((i - start) % 2)
        else:
            out += b"".join(bytes((1, v)) for v in indices[start:i])
    return out


def write_bmp(path, png):
    width, height, rows = read_png(png)
    colors = sorted({(r, g, b) for row in rows for r, g, b, _ in row})
    if len(colors) > 256:
        raise ValueError(f"{png}: {len(colors)} colours, where a picture may have 256")
    index = {color: i for i, color in enumerate(colors)}
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up, as a DIB is
        pixels += rle8_row([index[(r, g, b)] for r, g, b, _ in row])
        pixels += b"\0\0"  # end of the row
    pixels[-2:] = b"\0\1"  # the last row's end is the picture's
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colors)
    bi_rle8 = 1
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, bi_rle8, len(pixels), 2835, 2835, len(colors), 0)
    offset = 14 + len(info) + len(palette)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset))
        f.write(info + palette + pixels)


def write_ico(path, png):
    width, height, rows = read_png(png)
    pixels = bgra_pixels(rows)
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
