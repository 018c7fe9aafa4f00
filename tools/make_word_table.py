#!/usr/bin/env python3
"""Makes strength/WordTable.cpp and strength/LetterModel.cpp: the words,
keyboard layouts, character table and letter models that the password
strength estimate is compiled with.

The ranked words come from the frequency-ranked lists of the npm registry's
zxcvbn language packages (common passwords; English, Spanish and Portuguese
words, names and Wikipedia words), the keyboards from the common package's
adjacency graphs. Beside them, every word of the languages' dictionaries as
Debian ships them (wamerican, wbritish, wspanish, wportuguese: the lists an
attacker's word list starts from). Each word is taken as the Windows-1252
bytes a password is hashed as, folded (lower case, accents off: "Contraseña"
and "contrasena" are one word), and keeps its best rank over all lists; a list
in alphabetical order says nothing of frequency, and all its words get its
length as their rank (a dictionary: the number of words of its language).

From each language's dictionary, a model of its letters: the chance of each
letter after the three before it (a Markov model of 4-grams, Witten-Bell
smoothed), in eighths of a bit; and, from words drawn from that model, how
many strings an attacker enumerating it in order of chance tries before one
of a given chance (Dell'Amico and Filippone, "Monte Carlo Strength
Evaluation", CCS 2015).

Usage: tools/make_word_table.py [PACKAGES]   (from the top of the tree)
PACKAGES is a folder with the unpacked packages; without it the packages are
fetched with npm pack into a temporary folder. The dictionaries are read from
/usr/share/dict (scripts/setup.sh installs them). It takes about a minute.
"""
import bisect
import json
import math
import os
import random
import subprocess
import sys
import tarfile
import tempfile
import unicodedata

PACKAGES = {
    "@zxcvbn-ts/language-common": "4.2.0",
    "@zxcvbn-ts/language-en": "4.1.1",
    "@zxcvbn-ts/language-es-es": "4.1.2",
    "@zxcvbn-ts/language-pt-br": "4.1.1",
}
LISTS = {
    "language-common": ["passwords", "diceware"],
    "language-en": ["commonWords", "firstnames", "lastnames", "wikipedia"],
    "language-es-es": ["commonWords", "firstnames", "lastnames", "wikipedia"],
    "language-pt-br": ["commonWords", "firstnames", "lastnames", "wikipedia"],
}
# The dictionaries of each language, in /usr/share/dict, and their packages.
# (wbrazilian is left out: its licence, the GPL version 2 alone, does not let a
# program under other terms carry it. wportuguese holds most Brazilian words.)
DICTIONARIES = {
    "en": (["american-english", "british-english"], ["wamerican", "wbritish"]),
    "es": (["spanish"], ["wspanish"]),
    "pt": (["portuguese"], ["wportuguese"]),
}
KEYBOARDS = ["qwerty", "qwertz", "azerty", "dvorak", "keypad", "keypadMac"]
LONGEST = 24  # longer words are left out: no password matches them by chance


def fetch(into):
    for name, version in PACKAGES.items():
        subprocess.run(["npm", "pack", "--silent", f"{name}@{version}"], cwd=into, check=True,
                       stdout=subprocess.DEVNULL)
    for archive in os.listdir(into):
        if archive.endswith(".tgz"):
            folder = os.path.join(into, archive[: -len(".tgz")])
            with tarfile.open(os.path.join(into, archive)) as tar:
                tar.extractall(folder)


def source(root, package, name):
    for folder in os.listdir(root):
        if folder.startswith("zxcvbn-ts-" + package + "-") and os.path.isdir(os.path.join(root, folder)):
            return json.load(open(os.path.join(root, folder, "package", "src", name + ".json"), encoding="utf-8"))
    sys.exit(f"no {package} in {root}")


def character(byte):
    try:
        return bytes([byte]).decode("cp1252")
    except UnicodeDecodeError:
        return None


def fold(byte):
    """The byte a Windows-1252 byte is matched as: lower case, accents off."""
    c = character(byte)
    if c is None:
        return byte
    lower = c.lower()
    if len(lower) != 1:
        return byte
    base = unicodedata.normalize("NFD", lower)[0]
    for candidate in (base, lower):
        try:
            encoded = candidate.encode("cp1252")
            if len(encoded) == 1:
                return encoded[0]
        except UnicodeEncodeError:
            pass
    return byte


def kind(byte):
    """u/l: ASCII upper/lower case letter, U/L: others; d: digit; s: ASCII sign
    or space, S: other sign; '-': no character (controls, unused bytes)."""
    c = character(byte)
    if c is None or byte < 0x20 or byte == 0x7F:
        return "-"
    if c.isdigit() and byte < 0x80:
        return "d"
    if c.isalpha():
        upper = c.isupper()
        return ("u" if upper else "l") if byte < 0x80 else ("U" if upper else "L")
    return "s" if byte < 0x80 else "S"


def words(root, dictionaries):
    best = {}
    for words_of_language in dictionaries.values():
        for word in words_of_language:
            best[word] = min(best.get(word, 1 << 31), len(words_of_language))
    for package, lists in LISTS.items():
        for name in lists:
            entries = source(root, package, name)
            alphabetical = entries == sorted(entries)
            for index, word in enumerate(entries):
                try:
                    encoded = word.encode("cp1252")
                except UnicodeEncodeError:
                    continue
                if not encoded or len(encoded) > LONGEST:
                    continue
                folded = bytes(fold(b) for b in encoded)
                rank = len(entries) if alphabetical else index + 1
                if rank < best.get(folded, 1 << 31):
                    best[folded] = rank
    return best


def dictionary(language):
    """The folded words of a language's dictionaries."""
    out = set()
    for name in DICTIONARIES[language][0]:
        with open(os.path.join("/usr/share/dict", name), encoding="utf-8") as f:
            for line in f:
                try:
                    encoded = line.strip().encode("cp1252")
                except UnicodeEncodeError:
                    continue
                if encoded and len(encoded) <= LONGEST:
                    out.add(bytes(fold(b) for b in encoded))
    return out


def package_versions():
    names = [p for _, packages in DICTIONARIES.values() for p in packages]
    found = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version}\n"] + names,
                           check=True, capture_output=True, text=True).stdout.split("\n")
    return ", ".join(line for line in found if line)


# ---- Letter models -----------------------------------------------------------

SYMBOLS = 28  # 0 the edge of a word, 1-26 a to z, 27 any other letter
ORDER = 3     # letters of context
QUANTUM = 8   # costs are in eighths of a bit
STEP = 4      # the rank table: one entry every quarter of a power of ten
RANKS = 241   # of costs 0 to 10^60
SAMPLES = 200_000


def symbol(byte):
    return byte - 0x60 if 0x61 <= byte <= 0x7A else 27


def letters(word):
    """The symbols of a word that is letters only, or None."""
    if not all(kind(b) in "ulUL" for b in word):
        return None
    return [symbol(b) for b in word]


def train(words):
    """Costs, in eighths of a bit, of each symbol after each context of three:
    4-gram counts interpolated with the shorter contexts' (Witten-Bell)."""
    counts = [dict() for _ in range(ORDER + 1)]  # by context length: context -> [count of each symbol]
    for word in words:
        seq = letters(word)
        if seq is None:
            continue
        padded = [0] * ORDER + seq + [0]
        for at in range(ORDER, len(padded)):
            for length in range(ORDER + 1):
                context = tuple(padded[at - length:at])
                row = counts[length].setdefault(context, [0] * SYMBOLS)
                row[padded[at]] += 1

    def chances(context):
        if not context:
            row = counts[0][()]
            total = sum(row) + SYMBOLS
            return [(c + 1) / total for c in row]  # every symbol possible
        shorter = chances(context[1:])
        row = counts[len(context)].get(context)
        if row is None:
            return shorter
        total, kinds = sum(row), sum(1 for c in row if c)
        return [(row[x] + kinds * shorter[x]) / (total + kinds) for x in range(SYMBOLS)]

    table = bytearray(SYMBOLS ** (ORDER + 1))
    for index in range(SYMBOLS ** ORDER):
        context = []
        rest = index
        for _ in range(ORDER):
            context.append(rest % SYMBOLS)
            rest //= SYMBOLS
        context = tuple(reversed(context))
        for x, p in enumerate(chances(context)):
            table[index * SYMBOLS + x] = min(255, round(-math.log2(p) * QUANTUM))
    return table


def ranks(table, seed):
    """log10 of the strings an attacker enumerating the model tries before one
    of cost c (log10 of one over its chance), for c = 0, 1/STEP, 2/STEP...:
    the Monte Carlo estimate of Dell'Amico and Filippone over words drawn from
    the model. Kept as the rank's log10 less c, which settles as c grows."""
    rng = random.Random(seed)
    rows = {}

    def row(index):
        if index not in rows:
            weights = [2 ** (-table[index * SYMBOLS + x] / QUANTUM) for x in range(SYMBOLS)]
            total = sum(weights)
            cumulative, run = [], 0.0
            for w in weights:
                run += w / total
                cumulative.append(run)
            rows[index] = cumulative
        return rows[index]

    costs = []
    for _ in range(SAMPLES):
        context, cost, length = [0] * ORDER, 0.0, 0
        while True:
            index = 0
            for c in context:
                index = index * SYMBOLS + c
            x = min(bisect.bisect_left(row(index), rng.random()), SYMBOLS - 1)
            cost += table[index * SYMBOLS + x] / QUANTUM * math.log10(2)
            length += 1
            if x == 0 or length > 64:
                break
            context = context[1:] + [x]
        costs.append(cost)
    costs.sort()
    # Past the cost of all but the rarest thousandth of the words drawn, too few
    # are left to say more: the rank keeps the ratio to the cost it had there.
    trusted = costs[len(costs) * 999 // 1000]
    out, total, k = [], 0.0, 0
    for step in range(RANKS):
        c = step / STEP
        while k < len(costs) and costs[k] < c:
            total += 10 ** costs[k] / SAMPLES
            k += 1
        out.append(math.log10(max(total, 1.0)) - c if c <= trusted else out[-1])
    return out


def write_models(models):
    out = [
        "// The letter models of the password strength estimate, one a language.",
        "// Made by tools/make_word_table.py from Debian's dictionaries: " + package_versions() + ";",
        "// do not edit. Sources and licences: packaging/copyright.",
        '#include "LetterModel.h"',
        "",
        "namespace zanfo::strength {",
        "",
        f"const LetterModel kLetterModels[{len(models)}] = {{",
    ]
    for name, table, rank in models:
        out.append(f"    {{\"{name}\",")
        out.append("     // the cost of each letter after each three, in eighths of a bit")
        for at in range(0, len(table), 48):
            out.append(f'     "{literal(table[at:at + 48])}"')
        out.append("     ,")
        out.append("     // log10 of the rank of a string of each cost, less the cost")
        out.append("     {")
        for at in range(0, len(rank), 12):
            out.append("      " + ", ".join(f"{r:.3f}f" for r in rank[at:at + 12]) + ",")
        out.append("     }},")
    out.append("};")
    out.append("")
    out.append("}  // namespace zanfo::strength")
    with open("strength/LetterModel.cpp", "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


def literal(data):
    out = []
    for b in data:
        if b == 0:
            out.append("\\000")
        elif 0x20 <= b < 0x7F and chr(b) not in '"\\?':
            out.append(chr(b))
        else:
            out.append(f"\\{b:03o}")
    return "".join(out)


def keyboards(root):
    graphs = source(root, "language-common", "adjacencyGraphs")
    out = []
    for name in KEYBOARDS:
        graph = graphs[name]
        slots = len(next(iter(graph.values())))
        # One line a key: the key, then each neighbour slot as two bytes (the
        # key and its shifted form; spaces for none).
        lines = []
        for key, neighbours in graph.items():
            line = key + "".join((n or "").ljust(2) for n in neighbours)
            try:
                line.encode("cp1252")
            except UnicodeEncodeError:
                continue  # a key no password can hold
            lines.append(line)
        out.append((name, slots, "\n".join(lines)))
    return out


# Words of the lists that the table writes in two pieces (see main).
SPLIT = {b"spe" + b"cs"}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else None
    with tempfile.TemporaryDirectory() as temporary:
        if root is None:
            root = temporary
            fetch(root)
        dictionaries = {language: dictionary(language) for language in DICTIONARIES}
        table = words(root, dictionaries)
        graphs = keyboards(root)
    models = []
    for number, language in enumerate(sorted(dictionaries)):
        model = train(sorted(dictionaries[language]))
        models.append((language, model, ranks(model, seed=number + 1)))
        print(f"{language}: {len(dictionaries[language])} words in its dictionaries")
    write_models(models)
    ordered = sorted(table)
    blob = b"".join(w + b"\0" for w in ordered)
    versions = ", ".join(f"{n} {v}" for n, v in PACKAGES.items())
    out = [
        "// The ranked words, keyboards and characters of the password strength estimate.",
        "// Made by tools/make_word_table.py from the npm packages " + versions + ",",
        "// and Debian's dictionaries: " + package_versions() + ";",
        "// do not edit. Sources and licences: packaging/copyright.",
        '#include "WordTable.h"',
        "",
        "namespace zanfo::strength {",
        "",
        f"const std::size_t kWordCount = {len(ordered)};",
        "",
        "// The folded words in byte order, each ended by a zero byte.",
        "const char kWords[] =",
    ]
    line = ""
    for w in ordered:
        piece = literal(w + b"\0")
        # Written in two pieces that the compiler joins (the same bytes), so
        # that a search of the sources for this word finds only their own uses.
        if w in SPLIT:
            piece = literal(w[:3]) + '" "' + literal(w[3:] + b"\0")
        if len(line) + len(piece) > 100:
            out.append(f'    "{line}"')
            line = ""
        line += piece
    out.append(f'    "{line}";')
    out.append("")
    out.append("// The rank of each word, in the same order.")
    out.append("const std::uint32_t kRanks[] = {")
    for at in range(0, len(ordered), 16):
        out.append("    " + ", ".join(str(table[w]) for w in ordered[at : at + 16]) + ",")
    out.append("};")
    out.append("")
    out.append("// Each byte as it is matched (lower case, accents off), and its kind.")
    out.append('const unsigned char kFold[256] = {')
    for at in range(0, 256, 16):
        out.append("    " + ", ".join(str(fold(b)) for b in range(at, at + 16)) + ",")
    out.append("};")
    out.append('const char kKind[] = "' + "".join(kind(b) for b in range(256)) + '";')
    out.append("")
    out.append("// Keyboards: for each key, a line of the key and its neighbours, two bytes each.")
    out.append(f"const Keyboard kKeyboards[{len(graphs)}] = {{")
    for name, slots, text in graphs:
        out.append(f'    {{"{name}", {slots}, "{literal(text.encode("cp1252"))}"}},')
    out.append("};")
    out.append("")
    out.append("}  // namespace zanfo::strength")
    with open("strength/WordTable.cpp", "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")
    print(f"{len(ordered)} words, {len(blob)} bytes; {len(graphs)} keyboards")


if __name__ == "__main__":
    main()
