#!/usr/bin/env python3
"""Draws the program's pictures into resources/pictures/ (Python 3 standard library only).

    tools/make_pictures.py [--out DIR] [--png DIR]

Writes
  printers_large.bmp  bitmap 117: eight 32 x 32 printer images side by side
  printers_small.bmp  bitmap 116: the same eight images at 18 x 18 (the selection
                      page loads the small strip with an image width of 18)
  step_marks.bmp      bitmap 119: three 16 x 16 check marks, grey, green, red
  program.ico         icon 1, 32 x 32
  program_alt.ico     icon 2, 32 x 32
Image i of the printer strips shows the marks of the bits set in i: 1 a check-mark
badge (default printer), 2 a network cable under the printer, 4 an alias badge in
the lower right corner. The strips are 24-bit BMP files whose background is magenta
(255, 0, 255), the colour the program names as transparent; no drawn pixel uses it,
and the corner pixels of every image stay background.
The icons hold a 32-bit image (alpha) and an 8-bit one for older systems.
--png also writes each picture as PNG (enlarged 8 times) to look at.

The outputs are checked in; run this again after changing a drawing.
"""

import argparse
import os
import struct
import zlib

MAGENTA = (255, 0, 255)

SMALL = 18  # image size of bitmap 116
LARGE = 32  # image size of bitmap 117 and of the icons
MARK = 16   # image size of bitmap 119

# Colours
INK = (40, 40, 40)
PAPER = (255, 255, 255)
PAPER_EDGE = (110, 110, 110)
PAPER_TEXT = (170, 170, 170)
BODY = (200, 200, 200)
BODY_LIGHT = (236, 236, 236)
BODY_DARK = (160, 160, 160)
SLOT = (24, 24, 24)
LED = (0, 190, 0)
CABLE = (0, 128, 128)
CABLE_EDGE = (0, 64, 64)
BADGE = (0, 0, 0)
BADGE_MARK = (255, 255, 255)
ALIAS_ARROW = (0, 0, 200)
RED = (210, 0, 0)
RED_DARK = (120, 0, 0)

PIXMAP_KEYS = {'B': BADGE, 'w': BADGE_MARK, 'a': ALIAS_ARROW}

MARK_COLOURS = [  # (fill, edge): pending, done, in progress
    ((150, 150, 150), (90, 90, 90)),
    ((0, 170, 0), (0, 95, 0)),
    ((230, 0, 0), (130, 0, 0)),
]


class Canvas:
    """RGB pixels, rows top first, on the magenta background."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[MAGENTA] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            assert colour != MAGENTA
            self.pixels[y][x] = colour


def _distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    qx, qy = ax + t * dx, ay + t * dy
    return ((px - qx) ** 2 + (py - qy) ** 2) ** 0.5


class Sub:
    """A square cell of a canvas: drawing coordinates are relative to its corner and
    clipped to it, so one image of a strip never spills into the next."""

    def __init__(self, canvas, ox, size):
        self.c = canvas
        self.ox = ox
        self.size = size

    def put(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.c.put(self.ox + x, y, colour)

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def box(self, x0, y0, x1, y1, fill, edge):
        self.fill(x0, y0, x1, y1, edge)
        if x1 - x0 >= 2 and y1 - y0 >= 2:
            self.fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)

    def stroke(self, points, radius, colour):
        for y in range(self.size):
            for x in range(self.size):
                px, py = x + 0.5, y + 0.5
                for (ax, ay), (bx, by) in zip(points, points[1:]):
                    if _distance(px, py, ax, ay, bx, by) <= radius:
                        self.put(x, y, colour)
                        break

    def pixmap(self, x0, y0, rows):
        for dy, row in enumerate(rows):
            for dx, key in enumerate(row):
                if key != '.':
                    self.put(x0 + dx, y0 + dy, PIXMAP_KEYS[key])

    def disc(self, cx, cy, r, colour):
        for y in range(self.size):
            for x in range(self.size):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, colour)


# Layouts of the printer per image size: rectangles as (x0, y0, x1, y1), corners included.
LAYOUTS = {
    32: dict(
        sheet=(9, 1, 22, 11), sheet_lines=[(11, 20, 3), (11, 20, 5), (11, 18, 7)],
        body=(2, 10, 29, 21), highlight=(3, 11, 28, 11), band=(3, 17, 28, 20),
        slot=(7, 16, 24, 16), out=(8, 17, 23, 24), out_lines=[(10, 21, 19), (10, 19, 21)],
        led=(25, 12, 26, 13),
        plug=(15, 25, 16, 27), cable=(1, 27, 30, 30),
        badge=(5.5, 5.5, 5.6), badge_mark=([(2.6, 5.8), (4.6, 8.0), (8.6, 3.2)], 0.85),
        alias=(19, 19, 30, 30), alias_arrow=([(22.0, 27.5), (27.0, 22.5)], 0.9),
        alias_head=[(24, 22, 27, 23), (26, 22, 27, 25)],
    ),
    18: dict(
        sheet=(5, 0, 12, 6), sheet_lines=[(7, 10, 2), (7, 10, 4)],
        body=(1, 5, 16, 12), highlight=(2, 6, 15, 6), band=(2, 10, 15, 11),
        slot=(4, 9, 13, 9), out=(5, 10, 12, 13), out_lines=[(7, 10, 12)],
        led=(14, 7, 14, 7),
        plug=(8, 14, 9, 14), cable=(1, 15, 16, 17),
        # Too small for strokes: the badges are drawn pixel by pixel
        # (B badge, w check mark; a arrow on the alias badge's white).
        badge_pixels=(0, 0, [
            '..BBBB..',
            '.BBBBBB.',
            'BBBBBBwB',
            'BBBBBwwB',
            'BwwBwwBB',
            'BBwwwBBB',
            '.BBwBBB.',
            '..BBBB..',
        ]),
        alias=(10, 10, 16, 16),
        alias_pixels=(11, 11, [
            '..aaa',
            '...aa',
            '..a.a',
            '.a...',
            'a....',
        ]),
    ),
}


def draw_printer(cell, marks):
    """Draws the printer with the marks of `marks` (1 default, 2 network, 4 alias)."""
    L = LAYOUTS[cell.size]
    cell.box(*L['sheet'], PAPER, PAPER_EDGE)
    for x0, x1, y in L['sheet_lines']:
        cell.fill(x0, y, x1, y, PAPER_TEXT)
    cell.box(*L['body'], BODY, INK)
    cell.fill(*L['highlight'], BODY_LIGHT)
    cell.fill(*L['band'], BODY_DARK)
    cell.fill(*L['slot'], SLOT)
    cell.box(*L['out'], PAPER, PAPER_EDGE)
    for x0, x1, y in L['out_lines']:
        cell.fill(x0, y, x1, y, PAPER_TEXT)
    cell.fill(*L['led'], LED)
    if marks & 2:
        cell.fill(*L['plug'], CABLE_EDGE)
        cell.box(*L['cable'], CABLE, CABLE_EDGE)
    if marks & 1:
        if 'badge_pixels' in L:
            cell.pixmap(*L['badge_pixels'])
        else:
            cx, cy, r = L['badge']
            cell.disc(cx, cy, r, BADGE)
            points, width = L['badge_mark']
            cell.stroke(points, width, BADGE_MARK)
    if marks & 4:
        cell.box(*L['alias'], PAPER, BADGE)
        if 'alias_pixels' in L:
            cell.pixmap(*L['alias_pixels'])
        else:
            points, width = L['alias_arrow']
            cell.stroke(points, width, ALIAS_ARROW)
            for rect in L['alias_head']:
                cell.fill(*rect, ALIAS_ARROW)


def printer_strip(size):
    canvas = Canvas(8 * size, size)
    for i in range(8):
        draw_printer(Sub(canvas, i * size, size), i)
    return canvas


def mark_strip():
    canvas = Canvas(3 * MARK, MARK)
    check = [(3.0, 8.5), (6.5, 12.0), (13.0, 4.0)]
    for i, (fill, edge) in enumerate(MARK_COLOURS):
        cell = Sub(canvas, i * MARK, MARK)
        cell.stroke(check, 2.3, edge)
        cell.stroke(check, 1.4, fill)
    return canvas


def program_icon(alt):
    canvas = Canvas(LARGE, LARGE)
    cell = Sub(canvas, 0, LARGE)
    draw_printer(cell, 0)
    # The uninstall badge: a red disc with a white cross (icon 1) or bar (icon 2).
    cell.disc(24.5, 24.5, 7.4, RED_DARK)
    cell.disc(24.5, 24.5, 6.3, RED)
    if alt:
        cell.fill(20, 23, 29, 25, PAPER)
    else:
        cell.stroke([(21.5, 21.5), (27.5, 27.5)], 1.1, PAPER)
        cell.stroke([(21.5, 27.5), (27.5, 21.5)], 1.1, PAPER)
    return canvas


# --- file formats ---------------------------------------------------------

def bmp24(canvas):
    """A BMP file: file header, BITMAPINFOHEADER, bottom-up BGR rows padded to 4 bytes."""
    row_size = (canvas.width * 3 + 3) & ~3
    rows = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray()
        for r, g, b in canvas.pixels[y]:
            row += bytes((b, g, r))
        row += bytes(row_size - len(row))
        rows += row
    info = struct.pack('<IiiHHIIiiII', 40, canvas.width, canvas.height, 1, 24, 0,
                       len(rows), 2835, 2835, 0, 0)
    offset = 14 + len(info)
    header = struct.pack('<2sIHHI', b'BM', offset + len(rows), 0, 0, offset)
    return header + info + rows


def _and_mask(canvas):
    row_size = ((canvas.width + 31) // 32) * 4
    mask = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray(row_size)
        for x, colour in enumerate(canvas.pixels[y]):
            if colour == MAGENTA:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return mask


def _icon_image_32(canvas):
    xor = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        for colour in canvas.pixels[y]:
            if colour == MAGENTA:
                xor += bytes(4)
            else:
                r, g, b = colour
                xor += bytes((b, g, r, 255))
    mask = _and_mask(canvas)
    info = struct.pack('<IiiHHIIiiII', 40, canvas.width, 2 * canvas.height, 1, 32, 0,
                       len(xor) + len(mask), 0, 0, 0, 0)
    return info + xor + mask


def _icon_image_8(canvas):
    palette = [(0, 0, 0)]  # index 0 under the transparent pixels
    index = {}
    for row in canvas.pixels:
        for colour in row:
            if colour != MAGENTA and colour not in index:
                index[colour] = len(palette)
                palette.append(colour)
    assert len(palette) <= 256
    row_size = (canvas.width + 3) & ~3
    xor = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray(index.get(c, 0) for c in canvas.pixels[y])
        xor += row + bytes(row_size - len(row))
    mask = _and_mask(canvas)
    colours = bytearray()
    for r, g, b in palette + [(0, 0, 0)] * (256 - len(palette)):
        colours += bytes((b, g, r, 0))
    info = struct.pack('<IiiHHIIiiII', 40, canvas.width, 2 * canvas.height, 1, 8, 0,
                       len(xor) + len(mask), 0, 0, 256, 0)
    return info + colours + xor + mask


def ico(canvas):
    images = [(32, _icon_image_32(canvas)), (8, _icon_image_8(canvas))]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b''
    for bits, image in images:
        out += struct.pack('<BBBBHHII', canvas.width % 256, canvas.height % 256, 0, 0, 1,
                           bits, len(image), offset + len(data))
        data += image
    return out + data


def png(canvas, scale):
    raw = bytearray()
    for row in canvas.pixels:
        line = bytearray([0])
        for colour in row:
            line += bytes(colour) * scale
        raw += bytes(line) * scale

    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body +
                struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff))

    head = struct.pack('>IIBBBBB', canvas.width * scale, canvas.height * scale, 8, 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--out', default=os.path.join(here, '..', 'resources', 'pictures'))
    parser.add_argument('--png', help='also write enlarged PNG copies to this directory')
    args = parser.parse_args()

    pictures = {
        'printers_large': (printer_strip(LARGE), bmp24),
        'printers_small': (printer_strip(SMALL), bmp24),
        'step_marks': (mark_strip(), bmp24),
        'program': (program_icon(False), ico),
        'program_alt': (program_icon(True), ico),
    }
    os.makedirs(args.out, exist_ok=True)
    for name, (canvas, writer) in pictures.items():
        ext = '.bmp' if writer is bmp24 else '.ico'
        with open(os.path.join(args.out, name + ext), 'wb') as f:
            f.write(writer(canvas))
        if args.png:
            os.makedirs(args.png, exist_ok=True)
            with open(os.path.join(args.png, name + '.png'), 'wb') as f:
                f.write(png(canvas, 8))


if __name__ == '__main__':
    main()
