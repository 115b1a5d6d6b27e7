#!/usr/bin/env python3
"""Draws the attention screen's built-in pictures into this folder as PNG files.

The shapes and the renderer are the student windows' own
(OrluneStudent/pictures/draw-pictures.py). Run it again after changing a
shape or colour and commit the pictures it writes. Each picture is stretched
over a whole screen under the attention captions, so the motif keeps to the
top third and the field is one calm colour.
"""

import importlib.util
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_SPEC = importlib.util.spec_from_file_location(
    "student_pictures", os.path.join(HERE, "..", "..", "OrluneStudent", "pictures", "draw-pictures.py"))
shapes = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(shapes)

WIDTH = 320
HEIGHT = 180
FIELD = (34, 52, 82)
MOTIF = (236, 240, 246)


def field():
    return (lambda x, y: -1.0, FIELD, 1.0)


def pause():
    """Two rounded bars: the class pauses."""
    cx = WIDTH / 2
    top = HEIGHT * 0.12
    bottom = HEIGHT * 0.34
    return shapes.render(WIDTH, HEIGHT, [
        field(),
        (shapes.rounded_rect(cx - 15, top, cx - 5, bottom, 3), MOTIF, 1.0),
        (shapes.rounded_rect(cx + 5, top, cx + 15, bottom, 3), MOTIF, 1.0),
    ])


def padlock():
    """A closed padlock: the computer is locked."""
    cx = WIDTH / 2
    body_top = HEIGHT * 0.2

    def shackle(x, y):
        ring = abs(math.hypot(x - cx, y - body_top) - 10.5) - 3.0
        return max(ring, y - body_top)

    return shapes.render(WIDTH, HEIGHT, [
        field(),
        (shackle, MOTIF, 1.0),
        (shapes.rounded_rect(cx - 17, body_top, cx + 17, body_top + 26, 4), MOTIF, 1.0),
        (shapes.circle(cx, body_top + 11, 3.5), FIELD, 1.0),
        (shapes.rounded_rect(cx - 1.6, body_top + 12, cx + 1.6, body_top + 20, 1.2), FIELD, 1.0),
    ])


PICTURES = {
    "blankscreen": pause,
    "lock": padlock,
}


def main():
    for name, draw in PICTURES.items():
        width, height, pixels = draw()
        shapes.write_png(os.path.join(HERE, name + ".png"), width, height, pixels)


if __name__ == "__main__":
    main()
