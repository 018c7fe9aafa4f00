#!/usr/bin/env python3
"""How the strength estimate fares on passwords whose real cost is known.

Two kinds of password, made here with a fixed seed and rated by zanfo-cli:

- Cheap: a word and the rules every cracking tool applies to a word list
  (a capital, a digit or two, a year, "!", "123", l33t of a or o). An attacker
  with the word's language list and a thousand such rules finds each within
  list size x 1,000 guesses (under 10^9): under a day at the classic rate.
  The words are drawn three ways: from the dictionaries the estimate carries
  (it knows them), and from two that it does not (rare English words of
  wamerican-huge, and Brazilian ones of wbrazilian, each in no compiled list:
  only the letter models can price those).
- Random: 12 to 16 characters drawn uniformly from an alphabet of 26 to 94,
  at least 10^16.9 guesses: years at the classic rate.

Prints, for each kind, how many zanfo-cli rates Fair or better (a year or more).
The cheap ones should almost never be; the random ones almost always.

Usage: bench/strength_corpus.py [ZANFO-CLI]   (default build/cli/zanfo-cli)
"""
import random
import string
import subprocess
import sys

CLI = next((a for a in sys.argv[1:] if not a.startswith("-")), None) or "build/cli/zanfo-cli"
COUNT = 2000


def read(name):
    with open("/usr/share/dict/" + name, encoding="utf-8") as f:
        return [w.strip() for w in f if w.strip().isalpha() and w.strip().islower() and 4 <= len(w.strip()) <= 16]


def apply_rule(word, rng):
    if rng.random() < 0.5:
        word = word.capitalize()
    if rng.random() < 0.15:
        word = word.replace("a", "4").replace("o", "0")
    suffix = rng.choice([
        lambda: str(rng.randrange(10)),
        lambda: str(rng.randrange(100)),
        lambda: str(rng.randrange(1950, 2031)),
        lambda: "!",
        lambda: "123",
        lambda: str(rng.randrange(100)) + "!",
        lambda: str(rng.randrange(1950, 2031)) + "!",
    ])
    return word + suffix()


def rate(passwords):
    out = subprocess.run([CLI, "strength"], input="\n".join(passwords) + "\n", capture_output=True, text=True)
    return [line.split("\t") for line in out.stdout.splitlines()]


def fair_or_better(rated):
    return sum(1 for level, _guesses, _name in rated if level != "-" and int(level) >= 2)


def main():
    rng = random.Random(2027)
    known = {w.lower() for name in ("american-english", "british-english", "spanish", "portuguese") for w in read(name)}
    held_out_en = sorted(set(read("american-english-huge")) - known)
    held_out_br = sorted(set(read("brazilian")) - known)
    carried = sorted(known)
    groups = {
        "cheap, words the tables hold": [apply_rule(rng.choice(carried), rng) for _ in range(COUNT)],
        "cheap, rare English words (no list)": [apply_rule(rng.choice(held_out_en), rng) for _ in range(COUNT)],
        "cheap, Brazilian words (no list)": [apply_rule(rng.choice(held_out_br), rng) for _ in range(COUNT)],
    }
    alphabets = [string.ascii_lowercase, string.ascii_lowercase + string.digits,
                 string.ascii_letters + string.digits, string.ascii_letters + string.digits + string.punctuation]
    groups["random, 12 to 16 characters"] = [
        "".join(rng.choice(alphabet) for _ in range(rng.randrange(12, 17)))
        for alphabet in alphabets for _ in range(COUNT // len(alphabets))]
    for name, passwords in groups.items():
        rated = rate(passwords)
        fair = fair_or_better(rated)
        print(f"{name:40} {len(passwords):5} passwords, Fair or better: {fair:5} ({100 * fair / len(passwords):.2f} %)")
        if "-v" in sys.argv:
            wrong = [p for p, r in zip(passwords, rated) if (int(r[0]) >= 2) == name.startswith("cheap")]
            print("   e.g.", " ".join(wrong[:12]))


if __name__ == "__main__":
    main()
