#!/usr/bin/env python3
"""Draws the status lamps (bitmaps 134, 135, 136, 137) and the program icon (128) as PNG files.

Each picture is a list of filled shapes, rendered with 4x4 supersampling so the edges are
smooth. Run it from this folder; it writes the PNG files beside itself.
"""
import struct
import zlib

SS = 4


def png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(sum((list(p) for p in pixels[y * width:(y + 1) * width]), []))
                   for y in range(height))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def inside_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def rect(x0, y0, x1, y1, r=0.0):
    def test(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r + 1e-9
    return test


def polygon(pts):
    return lambda x, y: inside_polygon(x, y, pts)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def render(path, size, shapes):
    w, h = size
    out = []
    for py in range(h):
        for px in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    colour = None
                    for test, rgba in shapes:
                        if test(x, y):
                            colour = rgba
                    if colour:
                        a = colour[3] / 255.0
                        acc[0] += colour[0] * a
                        acc[1] += colour[1] * a
                        acc[2] += colour[2] * a
                        acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if alpha > 0:
                out.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                            round(alpha * 255)))
            else:
                out.append((0, 0, 0, 0))
    png(path, w, h, out)


def outlined_polygon(pts, grow, fill, edge):
    cx = sum(p[0] for p in pts) / len(pts)
    cy = sum(p[1] for p in pts) / len(pts)
    outer = [(cx + (x - cx) * grow, cy + (y - cy) * grow) for x, y in pts]
    return [(polygon(outer), edge), (polygon(pts), fill)]


# 134: connected and active, a green triangle pointing right.
render("lamp134.png", (23, 23),
       outlined_polygon([(6.5, 4.5), (18.5, 11.5), (6.5, 18.5)], 1.18,
                        (40, 180, 60, 255), (10, 90, 25, 255)))
# 135: not connected, a red square.
render("lamp135.png", (23, 23),
       [(rect(4, 4, 19, 19, 2), (130, 10, 10, 255)), (rect(5.2, 5.2, 17.8, 17.8, 1.4), (220, 40, 35, 255))])
# 136: connected, station not active, a dark blue double bar.
render("lamp136.png", (23, 23),
       [(rect(5, 4, 10, 19, 1), (10, 20, 80, 255)), (rect(13, 4, 18, 19, 1), (10, 20, 80, 255)),
        (rect(6, 5, 9, 18, 0.6), (30, 50, 140, 255)), (rect(14, 5, 17, 18, 0.6), (30, 50, 140, 255))])
# 137: Tavrix not reached or pages waiting, an amber warning triangle with a dark mark.
render("lamp137.png", (23, 23),
       outlined_polygon([(11.5, 4.0), (19.5, 18.5), (3.5, 18.5)], 1.16,
                        (245, 170, 20, 255), (140, 80, 0, 255))
       + [(rect(10.6, 8.5, 12.4, 13.8, 0.6), (60, 35, 0, 255)),
          (rect(10.6, 15.0, 12.4, 16.8, 0.6), (60, 35, 0, 255))])


def icon(size):
    s = size / 32.0

    def sc(shape_fn, *a):
        return shape_fn(*[v * s for v in a])
    return [
        (sc(rect, 5, 2, 27, 30, 4), (35, 45, 70, 255)),             # pager body
        (sc(rect, 8, 5, 24, 15, 1.5), (150, 210, 160, 255)),        # screen
        (sc(rect, 10, 8, 22, 9.2), (40, 80, 50, 255)),              # text on the screen
        (sc(rect, 10, 11, 18, 12.2), (40, 80, 50, 255)),
        (sc(circle, 11, 22, 2.6), (220, 40, 35, 255)),              # alarm button
        (sc(rect, 16, 20, 24, 21.5, 0.7), (120, 130, 160, 255)),    # keys
        (sc(rect, 16, 24, 24, 25.5, 0.7), (120, 130, 160, 255)),
    ]


render("icon128.png", (32, 32), icon(32))
render("icon128-48.png", (48, 48), icon(48))
