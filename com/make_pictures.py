#!/usr/bin/env python3
"""Writes the control's pictures: a 32 x 32 icon and the 16 x 15 toolbox bitmap.

    make_pictures.py ICON.ico BITMAP.bmp

Both show a white "Z" on a blue square; the icon's corners are transparent.
"""
import struct
import sys

BLUE = (0x1F, 0x4E, 0xA8)
WHITE = (0xFF, 0xFF, 0xFF)


def z_pixel(x, y, width, height, margin):
    """True where the letter Z covers pixel (x, y), counted from the top left."""
    inner_w = width - 2 * margin
    inner_h = height - 2 * margin
    stroke = max(2, inner_h // 6)
    ix, iy = x - margin, y - margin
    if not (0 <= ix < inner_w and 0 <= iy < inner_h):
        return False
    if iy < stroke or iy >= inner_h - stroke:
        return True
    diagonal = (inner_w - 1) - ix * (inner_h - 1) / max(1, inner_w - 1)
    return abs(iy - diagonal) < stroke * 0.8


def colour_at(x, y, width, height, margin):
    return WHITE if z_pixel(x, y, width, height, margin) else BLUE


def icon_bytes(size=32):
    rows = []
    mask_rows = []
    for y in reversed(range(size)):  # bottom-up rows
        row = bytearray()
        mask = 0
        for x in range(size):
            corner = (x < 2 or x >= size - 2) and (y < 2 or y >= size - 2)
            r, g, b = colour_at(x, y, size, size, 6)
            row += bytes((b, g, r, 0 if corner else 0xFF))
            if corner:
                mask |= 1 << (size - 1 - x)
        rows.append(bytes(row))
        mask_rows.append(mask.to_bytes(size // 8, "big"))
    pixels = b"".join(rows)
    and_mask = b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(and_mask), 0, 0, 0, 0)
    image = header + pixels + and_mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + image


def bitmap_bytes(width=16, height=15):
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = colour_at(x, y, width, height, 2)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return file_header + info + pixels


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_pictures.py ICON.ico BITMAP.bmp")
    with open(sys.argv[1], "wb") as f:
        f.write(icon_bytes())
    with open(sys.argv[2], "wb") as f:
        f.write(bitmap_bytes())


if __name__ == "__main__":
    main()
