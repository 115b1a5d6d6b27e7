#!/usr/bin/env python3
"""Draws the student windows' pictures into this folder as PNG files.

Run it again after changing a shape or colour and commit the pictures it
writes. Only the standard library is used: each picture is a set of shapes
given as signed distance functions, sampled 4x4 per pixel for smooth edges.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4

GREEN = (98, 173, 87)
DARK_GREEN = (54, 112, 46)
RED = (255, 88, 88)
DARK_RED = (204, 60, 60)
GREY = (166, 166, 166)
WHITE = (255, 255, 255)


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, 0-255, straight alpha."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


def rounded_rect(x0, y0, x1, y1, radius):
    def distance(x, y):
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        inside = x0 + radius <= x <= x1 - radius or y0 + radius <= y <= y1 - radius
        if inside and x0 <= x <= x1 and y0 <= y <= y1:
            return -min(x - x0, x1 - x, y - y0, y1 - y)
        return math.hypot(x - cx, y - cy) - radius

    return distance


def circle(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def upper_half_disc(cx, cy, radius):
    def distance(x, y):
        d = math.hypot(x - cx, y - cy) - radius
        return max(d, y - cy)

    return distance


def render(width, height, layers):
    """layers: (distance function, colour, alpha) painted in order, over transparency."""
    pixels = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    r = g = b = a = 0.0
                    for shape, colour, alpha in layers:
                        if shape(x, y) <= 0:
                            r = colour[0] * alpha + r * (1 - alpha)
                            g = colour[1] * alpha + g * (1 - alpha)
                            b = colour[2] * alpha + b * (1 - alpha)
                            a = alpha + a * (1 - alpha)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(acc[0] / n / alpha), round(acc[1] / n / alpha), round(acc[2] / n / alpha),
                            round(alpha * 255)))
        pixels.append(row)
    return width, height, pixels


def button(width, height, border, fill):
    outer = rounded_rect(0.5, 0.5, width - 0.5, height - 0.5, 6)
    inner = rounded_rect(2, 2, width - 2, height - 2, 4.5)
    return render(width, height, [(outer, border, 1.0), (inner, fill, 1.0)])


def user(size, badge):
    c = size / 2
    return render(size, size, [
        (circle(c, c, c - 0.5), badge, 1.0),
        (circle(c, c * 0.78, size * 0.17), WHITE, 1.0),
        (lambda x, y: max(upper_half_disc(c, c * 1.62, size * 0.3)(x, y), circle(c, c, c - 2.5)(x, y)), WHITE, 1.0),
    ])


def class_list(size, backdrop_alpha):
    layers = []
    if backdrop_alpha > 0:
        layers.append((rounded_rect(0.5, 0.5, size - 0.5, size - 0.5, 5), WHITE, backdrop_alpha))
    for i in range(3):
        y = size * (0.3 + 0.2 * i)
        layers.append((circle(size * 0.28, y, 1.8), WHITE, 1.0))
        layers.append((rounded_rect(size * 0.4, y - 1.3, size * 0.78, y + 1.3, 1.3), WHITE, 1.0))
    return render(size, size, layers)


PICTURES = {
    "connect_button_normal_state": lambda: button(80, 28, GREEN, WHITE),
    "connect_button_hover_state": lambda: button(80, 28, GREEN, GREEN),
    "connect_button_click_state": lambda: button(80, 28, DARK_GREEN, DARK_GREEN),
    "disconnect_button_on": lambda: button(80, 28, RED, WHITE),
    "disconnect_button_hover": lambda: button(80, 28, DARK_RED, RED),
    "user_connected": lambda: user(32, GREEN),
    "user_not_connected": lambda: user(32, GREY),
    "list_of_classes_normal_state": lambda: class_list(28, 0.0),
    "list_of_classes_hover_state": lambda: class_list(28, 0.25),
    "list_of_classes_click_state": lambda: class_list(28, 0.45),
}


def main():
    for name, draw in PICTURES.items():
        width, height, pixels = draw()
        write_png(os.path.join(HERE, name + ".png"), width, height, pixels)


if __name__ == "__main__":
    main()
