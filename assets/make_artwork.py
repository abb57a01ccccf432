#!/usr/bin/env python3
"""Draws the setup program's artwork and writes it as PNG files beside this
script: the window background, the two button faces, the two requirement
emblems of the prerequisites page and the window icon.

Only the standard library is used, so the pictures can be made again on any
machine with Python 3; the output is the same on every run.
Run: python3 assets/make_artwork.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# A 5 x 7 pixel font for the few letters the artwork writes.
GLYPHS = {
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    " ": ["00000"] * 7,
}


class Canvas:
    def __init__(self, width, height, color, alpha=False):
        self.width, self.height, self.alpha = width, height, alpha
        fill = tuple(color) + ((255,) if alpha and len(color) == 3 else ())
        self.pixels = [[fill for _ in range(width)] for _ in range(height)]

    def blend(self, x, y, color, coverage=1.0):
        if not (0 <= x < self.width and 0 <= y < self.height) or coverage <= 0:
            return
        old = self.pixels[y][x]
        mixed = tuple(round(o + (c - o) * coverage) for o, c in zip(old[:3], color))
        if self.alpha:
            mixed += (max(old[3], round(255 * coverage)),)
        self.pixels[y][x] = mixed

    def rect(self, x0, y0, x1, y1, color):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.blend(x, y, color)

    def vertical_gradient(self, x0, y0, x1, y1, top, bottom):
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            color = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
            self.rect(x0, y, x1, y + 1, color)

    def shape(self, inside, color, box=None, samples=4):
        """Fills the pixels whose sample points lie inside(x, y), antialiased."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = sum(inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples)
                           for i in range(samples) for j in range(samples))
                self.blend(x, y, color, hits / samples ** 2)

    def text(self, x, y, text, color, scale=1, spacing=1):
        for ch in text:
            for row, bits in enumerate(GLYPHS[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + col * scale, y + row * scale,
                                  x + (col + 1) * scale, y + (row + 1) * scale, color)
            x += (5 + spacing) * scale

    def write_png(self, name):
        channels = 4 if self.alpha else 3
        raw = b"".join(b"\0" + bytes(v for p in row for v in p[:channels]) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6 if self.alpha else 2, 0, 0, 0)
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
               + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(png)


def text_width(text, scale=1, spacing=1):
    return len(text) * (5 + spacing) * scale - spacing * scale


# Colours of the window: the page panels are slate (71, 78, 86); the
# artwork frames them in darker slate with a steel accent.
BASE_TOP, BASE_BOTTOM = (44, 50, 58), (26, 30, 35)
BAND = (58, 66, 76)
STEEL = (159, 168, 176)
FILM = (16, 18, 21)
FRAME = (52, 58, 66)
AMBER = (226, 164, 72)
TITLE = (232, 236, 240)


def background():
    """560 x 310: a film strip on the left with the product's name, one letter
    a frame, and a top band with the name and the word SETUP."""
    c = Canvas(560, 310, BASE_TOP)
    c.vertical_gradient(0, 0, 560, 310, BASE_TOP, BASE_BOTTOM)
    # Top band over the page area.
    c.rect(150, 0, 560, 36, BAND)
    c.rect(150, 36, 560, 37, STEEL)
    c.text(162, 8, "ORLISTO", TITLE, scale=3)
    c.text(162 + text_width("ORLISTO", 3) + 12, 16, "SETUP", AMBER, scale=2)
    c.text(553 - text_width("VIDEO PROJECTS"), 26, "VIDEO PROJECTS", STEEL)
    # Film strip: sprocket holes along both edges, a frame per letter.
    c.rect(0, 0, 150, 310, FILM)
    c.rect(150, 0, 151, 310, STEEL)
    for y in range(4, 310, 14):
        for x in (8, 132):
            c.rect(x, y, x + 10, y + 7, BAND)
    letters = "ORLISTO"
    frame_height = 310 // len(letters)
    for i, letter in enumerate(letters):
        top = i * frame_height + 4
        c.rect(26, top, 124, top + frame_height - 6, FRAME)
        color = AMBER if i == 0 else STEEL
        c.text(75 - text_width(letter, 4) // 2, top + (frame_height - 6 - 28) // 2, letter, color, scale=4)
    return c


def button_face(pressed):
    """71 x 28: a dark steel bar with a light edge, darker when pressed."""
    c = Canvas(71, 28, (0, 0, 0))
    top, bottom = ((40, 45, 52), (70, 78, 88)) if pressed else ((88, 98, 110), (44, 50, 58))
    c.vertical_gradient(0, 0, 71, 28, top, bottom)
    light, dark = ((20, 22, 26), STEEL) if pressed else (STEEL, (20, 22, 26))
    c.rect(0, 0, 71, 1, light)
    c.rect(0, 0, 1, 28, light)
    c.rect(0, 27, 71, 28, dark)
    c.rect(70, 0, 71, 28, dark)
    return c


def emblem_directx():
    """78 x 78: a shaded cube over the letters 3D, for the graphics runtime."""
    c = Canvas(78, 78, (30, 34, 40))
    cx, cy, s = 39.0, 30.0, 20.0
    top = [(cx, cy - s), (cx + s * 0.87, cy - s / 2), (cx, cy), (cx - s * 0.87, cy - s / 2)]
    left = [(cx - s * 0.87, cy - s / 2), (cx, cy), (cx, cy + s), (cx - s * 0.87, cy + s / 2)]
    right = [(cx, cy), (cx + s * 0.87, cy - s / 2), (cx + s * 0.87, cy + s / 2), (cx, cy + s)]
    for face, color in ((top, (238, 190, 110)), (left, AMBER), (right, (160, 104, 36))):
        c.shape(lambda x, y, f=face: inside_polygon(f, x, y), color, (10, 5, 68, 55))
    c.text(39 - text_width("3D", 2) // 2, 58, "3D", TITLE, scale=2)
    return c


def emblem_browser():
    """78 x 78: a globe with meridians and parallels over the letters WWW."""
    c = Canvas(78, 78, (30, 34, 40))
    cx, cy, r = 39.0, 30.0, 22.0
    c.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (58, 110, 170), (15, 6, 63, 54))
    line = (200, 222, 240)

    def on_grid(x, y):
        dx, dy = x - cx, y - cy
        if dx * dx + dy * dy > r * r:
            return False
        if abs(dy) < 0.7 or abs(dx) < 0.7 or abs(abs(dy) - r * 0.5) < 0.6:
            return True
        width = math.sqrt(max(0.0, r * r - dy * dy))
        return width > 0 and abs(abs(dx) - width * 0.55) < 0.7

    c.shape(on_grid, line, (15, 6, 63, 54))
    c.shape(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) < 0.8, line, (15, 6, 63, 54))
    c.text(39 - text_width("WWW", 2) // 2, 58, "WWW", TITLE, scale=2)
    return c


def window_icon():
    """32 x 32: a film reel in steel with an amber hub, on a clear ground."""
    c = Canvas(32, 32, (0, 0, 0, 0), alpha=True)
    cx = cy = 15.5

    def reel(x, y):
        d = math.hypot(x - cx, y - cy)
        if d > 15 or d < 3:
            return False
        for k in range(5):
            a = k * 2 * math.pi / 5 - math.pi / 2
            if math.hypot(x - (cx + 8.5 * math.cos(a)), y - (cy + 8.5 * math.sin(a))) < 3.6:
                return False
        return True

    c.shape(reel, STEEL)
    c.shape(lambda x, y: math.hypot(x - cx, y - cy) < 3, AMBER)
    return c


def inside_polygon(points, x, y):
    inside = False
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            inside = not inside
    return inside


if __name__ == "__main__":
    background().write_png("background.png")
    button_face(False).write_png("button-face.png")
    button_face(True).write_png("button-down.png")
    emblem_directx().write_png("directx-emblem.png")
    emblem_browser().write_png("browser-emblem.png")
    window_icon().write_png("window-icon.png")
