"""Reads 8-bit PNG files (what the game and Chromium write) with nothing but the standard library,
and compares two pictures block by block."""
import struct
import zlib


def read(path):
    """(width, height, rows of RGB tuples)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG file")
    pos, idat, width = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing is read")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return width, height, [[tuple(r[x * channels:x * channels + 3]) for x in range(width)] for r in rows]


def blocks(picture, across, down):
    """Mean brightness of each block of a grid laid over the picture."""
    width, height, rows = picture
    out = []
    for by in range(down):
        for bx in range(across):
            x0, x1 = bx * width // across, (bx + 1) * width // across
            y0, y1 = by * height // down, (by + 1) * height // down
            total = sum(sum(rows[y][x]) for y in range(y0, y1, 2) for x in range(x0, x1, 2))
            count = len(range(y0, y1, 2)) * len(range(x0, x1, 2)) * 3
            out.append(total / count)
    return out


def difference(a, b, across=32, down=18):
    """Largest and mean difference of block brightness, 0..255, of two pictures of one size."""
    if a[:2] != b[:2]:
        raise ValueError(f"the pictures differ in size: {a[:2]} and {b[:2]}")
    pairs = list(zip(blocks(a, across, down), blocks(b, across, down)))
    diffs = [abs(x - y) for x, y in pairs]
    return max(diffs), sum(diffs) / len(diffs)
