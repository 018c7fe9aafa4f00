#!/usr/bin/env python3
"""Computes the test vectors that Zanfo's tests hold, without any of Zanfo's code:
SHA-1 from Python's hashlib, Blowfish written here from its published
description with the tables from the digits of pi (gen_blowfish_tables.py).

  tools/vectors.py        prints the SHA-1 digests around the padding boundary
                          (tests/crypto/Sha1Test.cpp) and the worked examples
                          of the protected file format (tests/format/ProtectedFileTest.cpp)
"""
import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_blowfish_tables import pi_fraction_words  # noqa: E402

MASK = 0xFFFFFFFF


class Blowfish:
    """Blowfish as Schneier published it: big-endian halves, 16 rounds."""

    def __init__(self, key):
        words = pi_fraction_words()
        self.p = words[:18]
        self.s = [words[18 + 256 * i: 18 + 256 * (i + 1)] for i in range(4)]
        for i in range(18):
            k = 0
            for j in range(4):
                k = (k << 8) | key[(4 * i + j) % len(key)]
            self.p[i] ^= k
        left = right = 0
        for i in range(0, 18, 2):
            left, right = self.encrypt_halves(left, right)
            self.p[i], self.p[i + 1] = left, right
        for box in self.s:
            for i in range(0, 256, 2):
                left, right = self.encrypt_halves(left, right)
                box[i], box[i + 1] = left, right

    def f(self, x):
        s = self.s
        return (((s[0][x >> 24] + s[1][(x >> 16) & 255]) & MASK) ^ s[2][(x >> 8) & 255]) + s[3][x & 255] & MASK

    def encrypt_halves(self, left, right):
        for i in range(16):
            left ^= self.p[i]
            right ^= self.f(left)
            left, right = right, left
        left, right = right, left
        return left ^ self.p[17], right ^ self.p[16]

    def encrypt(self, block):
        left, right = int.from_bytes(block[:4], "big"), int.from_bytes(block[4:], "big")
        left, right = self.encrypt_halves(left, right)
        return left.to_bytes(4, "big") + right.to_bytes(4, "big")


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def cbc(cipher, chaining, data):
    """CBC as the format uses it: full blocks chain; a last partial block is XORed
    with the encryption of the chaining value, which it leaves as it was."""
    out = b""
    whole = len(data) - len(data) % 8
    for i in range(0, whole, 8):
        chaining = cipher.encrypt(xor(data[i:i + 8], chaining))
        out += chaining
    if whole < len(data):
        out += xor(data[whole:], cipher.encrypt(chaining))
    return out


def key_block(password):
    return hashlib.sha1(password).digest() + b"\xff" * 12


def protect(password, plain):
    key = key_block(password)
    cipher = Blowfish(key)
    iv = cipher.encrypt(b"\xff" * 8)
    return cbc(cipher, iv, key) + cbc(cipher, iv, plain), iv


def pattern(n):
    return bytes(i % 251 for i in range(n))


def main():
    print("# SHA-1 of Pattern(n): byte i is i mod 251")
    for n in (55, 56, 63, 64, 65, 119, 120):
        print(f"{n:4} {hashlib.sha1(pattern(n)).hexdigest()}")
    print("# 2^29 + 100 zero bytes")
    h = hashlib.sha1()
    zeros = bytes(1 << 24)
    left = (1 << 29) + 100
    while left:
        h.update(zeros[:min(left, len(zeros))])
        left -= min(left, len(zeros))
    print(f"     {h.hexdigest()}")
    print("# Protected file format: key block, IV and key check per password (hex)")
    for password in (b"", b"abc", "Seña".encode("cp1252")):
        check, iv = protect(password, b"")
        print(f"password {password.hex() or '(empty)'}")
        print(f"  KeyBlock {key_block(password).hex()}")
        print(f"  IV {iv.hex()}")
        print(f"  KeyCheck {check.hex()}")
    for plain in (b"Hi!", b"Blowfish", b"Thirteen byte", bytes(range(20))):
        print(f"file {plain.hex()} with password abc")
        print(f"  protected {protect(b'abc', plain)[0].hex()}")
    print("# Passwords typed in other code pages: the file Hi! protected with each (hex)")
    for text, page in (("Пароль", 1251), ("Κωδικός", 1253), ("Şifre", 1254), ("Hasło", 1250), ("Señal", 1252)):
        password = text.encode(f"cp{page}")
        print(f"{text} in {page}: bytes {password.hex()}")
        print(f"  protected {protect(password, b'Hi!')[0].hex()}")


if __name__ == "__main__":
    main()
