#!/usr/bin/env python3
"""Counts the pixels of a PNG (8-bit RGB or RGBA, not interlaced) that show each given colour,
as is or shaded: a pixel shows colour c when it is k * c, for some k from 0.5 to 1, within 3 per
component. Prints one line per colour: "r,g,b exact shaded", the pixels of the very colour and
those of it shaded (exact ones included).
Usage: png_colours.py PICTURE.png r,g,b ..."""
import struct
import sys
import zlib


def pixels(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise SystemExit(f'{path}: not a PNG')
    at, idat, header = 8, b'', None
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        raise SystemExit(f'{path}: not an 8-bit RGB or RGBA picture')
    size = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * size
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - size] if i >= size else 0
            b = previous[i]
            c = previous[i - size] if i >= size else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(row)
        previous = row
    counts = {}
    for row in rows:
        for x in range(width):
            pixel = tuple(row[x * size:x * size + 3])
            counts[pixel] = counts.get(pixel, 0) + 1
    return counts


def main():
    counts = pixels(sys.argv[1])
    for text in sys.argv[2:]:
        colour = tuple(int(c) for c in text.split(','))
        top = max(colour)
        exact = shaded = 0
        for pixel, n in counts.items():
            if all(abs(p - c) <= 3 for p, c in zip(pixel, colour)):
                exact += n
            k = max(pixel) / top if top else 0
            if 0.5 <= k <= 1.01 and all(abs(p - k * c) <= 3 for p, c in zip(pixel, colour)):
                shaded += n
        print(f'{text} {exact} {shaded}')


main()
