#!/usr/bin/env python3
"""Turns a 24- or 32-bit-per-pixel X window dump (xwd -root) into a PNG: xwd-to-png.py IN.xwd OUT.png"""
import struct
import sys
import zlib


def main(source, target):
    data = open(source, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel not in (24, 32):
        sys.exit("only 24 or 32 bits per pixel are supported, not %d" % bits_per_pixel)
    # Pixels are bits_per_pixel apart; a line may be padded beyond them (Xvfb pads a line of
    # 24-bit pixels to four bytes a pixel), so only bytes_per_line says where the next begins.
    step = bits_per_pixel // 8
    pixels = data[header_size + 12 * ncolors:]
    rows = bytearray()
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + step * width]
        rows.append(0)
        for x in range(0, step * width, step):
            last = x + step - 1
            b, g, r = (line[x], line[x + 1], line[x + 2]) if byte_order == 0 else (line[last], line[last - 1], line[last - 2])
            rows += bytes((r, g, b))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")
    open(target, "wb").write(png)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
