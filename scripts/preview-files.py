#!/usr/bin/env python3
"""preview-files.py DIR: the files of the preview screenshots' volume (scripts/gui-screenshots.sh):
photo.ppm, a drawn landscape for cjpeg; notes.txt, a short Chinese and English text; data.bin,
12,000 bytes of a repeating pattern."""
import math
import sys

folder = sys.argv[1]
width, height = 960, 640
pixels = bytearray()
for y in range(height):
    for x in range(width):
        t = y / height
        r, g, b = 90 + 100 * t, 150 + 60 * t, 235 - 40 * t  # sky
        if (x - 700) ** 2 + (y - 170) ** 2 < 70**2:
            r, g, b = 255, 214, 90  # sun
        hill = 430 + 60 * math.sin(x / 130.0) + 25 * math.sin(x / 47.0)
        if y > hill:
            k = (y - hill) / (height - hill)
            r, g, b = 60 - 30 * k, 140 - 50 * k, 70 - 30 * k  # hills
        pixels += bytes((int(r), int(g), int(b)))
with open(f"{folder}/photo.ppm", "wb") as out:
    out.write(b"P6 %d %d 255\n" % (width, height) + bytes(pixels))
with open(f"{folder}/notes.txt", "w", encoding="utf-8") as out:
    out.write("恢复清单\n1. 照片 photo.jpg\n2. 报告 report.docx\n")
with open(f"{folder}/data.bin", "wb") as out:
    out.write(bytes((i * 37 + (i >> 7)) & 0xFF for i in range(12000)))
