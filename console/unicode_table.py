#!/usr/bin/python3
"""Writes unicode_table.cpp beside this script from Debian's unicode-data.

unicode_table.py [UNICODE_DATA_FOLDER]   (default /usr/share/unicode)

The build never runs this: the table it writes is committed, so that a
release's bytes never depend on the machine that builds it. Run it again,
and commit both, only to move to another Unicode version.

For every code point the table gives three things:
  - its Grapheme_Cluster_Break (auxiliary/GraphemeBreakProperty.txt);
  - whether it is Extended_Pictographic (emoji/emoji-data.txt);
  - the cells it takes on a terminal: 0 for nonspacing and enclosing marks,
    formats (but the soft hyphen and the prepended concatenation marks,
    which show) and Hangul's medial vowels and final consonants; 2 for
    East Asian Wide and
    Fullwidth (EastAsianWidth.txt, with its defaults for unassigned code
    points); 1 for everything else.
Runs of code points that agree on all three are one row.
"""
import os
import re
import sys

VERSION = "15.0"
BREAKS = ["Other", "Control", "Extend", "ZWJ", "Regional_Indicator", "Prepend",
          "SpacingMark", "L", "V", "T", "LV", "LVT"]
# A path never holds a line break, so CR and LF count as the controls they are.
CONTROLS_AS_ONE = {"CR": "Control", "LF": "Control"}
# Unassigned code points in these blocks and planes default to Wide.
WIDE_DEFAULTS = [(0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF),
                 (0x20000, 0x2FFFD), (0x30000, 0x3FFFD)]
ZERO_WIDTH_CATEGORIES = {"Mn", "Me", "Cf"}
SOFT_HYPHEN = 0x00AD
# Hangul's medial vowels and final consonants join the initial before them.
JOINING_JAMO = {BREAKS.index("V"), BREAKS.index("T")}
LAST_CODE_POINT = 0x10FFFF

LINE = re.compile(r"^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*([A-Za-z_]+)")


def read_ranges(path):
    """(first, last, value) for every data line of a property file, after
    checking that the file is of VERSION."""
    with open(path, encoding="utf-8") as data:
        lines = data.read().splitlines()
    if not any(VERSION in line for line in lines[:10]):
        sys.exit("%s is not of Unicode %s" % (path, VERSION))
    for line in lines:
        found = LINE.match(line)
        if found:
            first = int(found.group(1), 16)
            last = int(found.group(2) or found.group(1), 16)
            yield first, last, found.group(3)


def general_categories(path):
    """The general category of every assigned code point; UnicodeData.txt
    gives a range by its First and Last lines."""
    categories = {}
    first = None
    with open(path, encoding="utf-8") as data:
        for line in data:
            fields = line.split(";")
            code, name, category = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                first = code
                continue
            start = first if name.endswith(", Last>") else code
            for point in range(start, code + 1):
                categories[point] = category
            first = None
    return categories


def build(folder):
    size = LAST_CODE_POINT + 1
    breaks = [0] * size
    for first, last, value in read_ranges(
            os.path.join(folder, "auxiliary", "GraphemeBreakProperty.txt")):
        for point in range(first, last + 1):
            breaks[point] = BREAKS.index(CONTROLS_AS_ONE.get(value, value))
    pictographic = [False] * size
    for first, last, value in read_ranges(os.path.join(folder, "emoji", "emoji-data.txt")):
        if value == "Extended_Pictographic":
            for point in range(first, last + 1):
                pictographic[point] = True
    wide = [False] * size
    for first, last in WIDE_DEFAULTS:
        for point in range(first, last + 1):
            wide[point] = True
    for first, last, value in read_ranges(os.path.join(folder, "EastAsianWidth.txt")):
        for point in range(first, last + 1):
            wide[point] = value in ("W", "F")
    categories = general_categories(os.path.join(folder, "UnicodeData.txt"))
    rows = []
    for point in range(size):
        shows = point == SOFT_HYPHEN or breaks[point] == BREAKS.index("Prepend")
        if (categories.get(point) in ZERO_WIDTH_CATEGORIES and not shows) or \
                breaks[point] in JOINING_JAMO:
            cells = 0
        else:
            cells = 2 if wide[point] else 1
        value = (breaks[point], pictographic[point], cells)
        if rows and rows[-1][1] == value:
            continue
        rows.append((point, value))
    return rows


def write(rows, path):
    with open(path, "w", encoding="utf-8") as out:
        out.write("// Written by unicode_table.py from Unicode %s's data; do not edit.\n" % VERSION)
        out.write('#include "console/unicode_table.h"\n\n')
        out.write("const UnicodeRow UnicodeRows[] = {\n")
        for first, (cluster_break, pictographic, cells) in rows:
            out.write("    {0x%06X, GraphemeBreak::%s, %s, %d},\n" % (
                first, BREAKS[cluster_break].replace("_", ""),
                "true" if pictographic else "false", cells))
        out.write("};\n\n")
        out.write("const std::size_t UnicodeRowCount = sizeof UnicodeRows / sizeof UnicodeRows[0];\n")


def main(arguments):
    folder = arguments[0] if arguments else "/usr/share/unicode"
    rows = build(folder)
    write(rows, os.path.join(os.path.dirname(os.path.abspath(__file__)), "unicode_table.cpp"))


if __name__ == "__main__":
    main(sys.argv[1:])
