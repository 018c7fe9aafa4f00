#!/usr/bin/env python3
"""Makes format/CodePageTables.cpp: the upper halves (bytes 0x80 to 0xFF) of the
single-byte Windows code pages a password may be typed in (874, 1250 to 1258),
from Python's own codecs, with what Windows's own tables add to them (WINDOWS_ADDS).
The lower half of each is ASCII.

Usage: tools/make_code_pages.py   (from the top of the tree)
"""
PAGES = [874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]
# Bytes that Windows maps and Python's codecs leave unused: a password typed
# with such a character on Windows was hashed as this byte.
WINDOWS_ADDS = {(1255, 0xCA): 0x05BA}  # HEBREW POINT HOLAM HASER FOR VAV


def upper_half(page):
    out = []
    for byte in range(0x80, 0x100):
        try:
            out.append(ord(bytes([byte]).decode(f"cp{page}")))
        except UnicodeDecodeError:
            out.append(WINDOWS_ADDS.get((page, byte), 0))  # 0: a byte the code page leaves unused
    return out


def main():
    lines = [
        "// The upper halves of the single-byte Windows code pages, bytes 0x80 to 0xFF.",
        "// Made by tools/make_code_pages.py from Python's codecs; do not edit. 0 marks",
        "// a byte the code page leaves unused.",
        '#include "CodePage.h"',
        "",
        "namespace zanfo {",
        "",
        "const CodePageTable kCodePages[] = {",
    ]
    for page in PAGES:
        half = upper_half(page)
        lines.append(f"    {{{page}, {{")
        for at in range(0, 128, 8):
            lines.append("        " + ", ".join(f"0x{c:04X}" for c in half[at:at + 8]) + ",")
        lines.append("    }},")
    lines.append("};")
    lines.append(f"const int kCodePageCount = {len(PAGES)};")
    lines.append("")
    lines.append("}  // namespace zanfo")
    with open("format/CodePageTables.cpp", "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(PAGES)} code pages")


if __name__ == "__main__":
    main()
