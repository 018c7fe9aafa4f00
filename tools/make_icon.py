#!/usr/bin/env python3
"""Makes winapp/zanfo.ico, the Windows program's icon, from the window's PNG
pictures (app/pictures/zanfo16.png, ... zanfo256.png): one image a size,
each stored as the PNG it is, as Windows has read icons since Vista.

Usage: tools/make_icon.py   (from the top of the tree)
"""
import struct

SIZES = [16, 32, 48, 256]


def main():
    images = [open(f"app/pictures/zanfo{size}.png", "rb").read() for size in SIZES]
    header = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        side = 0 if size == 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open("winapp/zanfo.ico", "wb") as f:
        f.write(header + entries + b"".join(images))
    print(f"{len(images)} images")


if __name__ == "__main__":
    main()
