#!/usr/bin/env python3
"""Turns the 24-bit BMP pictures that e2e_shots.exe writes into PNG files and checks
that each shows something (a window, not one flat colour).

    bmp_to_png.py IN.bmp OUT.png [IN.bmp OUT.png ...]

The PNG bytes depend only on the pixels, so a picture that did not change gives the
same file again. Exit code 1 when a file cannot be read or shows nothing.
"""
import struct
import sys
import zlib


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM" or len(data) < 54:
        raise ValueError("not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 24 or compression != 0 or width <= 0 or height == 0:
        raise ValueError("not an uncompressed 24-bit BMP")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        start = offset + y * stride
        row = data[start:start + width * 3]
        if len(row) != width * 3:
            raise ValueError("truncated pixel data")
        # BGR to RGB
        rgb = bytearray(row)
        rgb[0::3], rgb[2::3] = row[2::3], row[0::3]
        rows.append(bytes(rgb))
    if height > 0:
        rows.reverse()  # bottom-up
    return width, abs(height), rows


def png(width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def colours(rows):
    seen = set()
    for row in rows:
        for i in range(0, len(row), 3):
            seen.add(row[i:i + 3])
            if len(seen) > 8:
                return len(seen)
    return len(seen)


def main(args):
    if not args or len(args) % 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    status = 0
    for source, target in zip(args[0::2], args[1::2]):
        try:
            width, height, rows = read_bmp(source)
        except (OSError, ValueError) as error:
            print(f"bmp_to_png: {source}: {error}", file=sys.stderr)
            status = 1
            continue
        if colours(rows) < 4:
            print(f"bmp_to_png: {source}: the picture shows nothing ({width}x{height}, flat)", file=sys.stderr)
            status = 1
            continue
        with open(target, "wb") as f:
            f.write(png(width, height, rows))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
