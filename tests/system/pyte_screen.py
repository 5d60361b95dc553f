#!/usr/bin/env python3
"""Renders a file of CP437 text with ANSI codes through the pyte terminal
emulator and prints the screen, two lines per row:
  T|the row's text (trailing blanks removed)
  A|one character per cell: ' ' a blank; otherwise the foreground colour
    r g y b m c w (d the default), upper case when bold.
Usage: pyte_screen.py FILE [COLUMNS ROWS]"""
import sys

import pyte

COLOURS = {"red": "r", "green": "g", "brown": "y", "yellow": "y", "blue": "b",
           "magenta": "m", "cyan": "c", "white": "w", "default": "d", "black": "k"}


def main():
    path = sys.argv[1]
    cols = int(sys.argv[2]) if len(sys.argv) > 2 else 80
    rows = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    screen = pyte.Screen(cols, rows)
    stream = pyte.Stream(screen)
    with open(path, "rb") as f:
        stream.feed(f.read().decode("cp437"))
    out = []
    for y in range(rows):
        line = screen.buffer[y]
        text = "".join(line[x].data for x in range(cols)).rstrip(" ")
        attrs = []
        for x in range(len(text)):
            ch = line[x]
            if ch.data == " ":
                attrs.append(" ")
                continue
            a = COLOURS.get(ch.fg, "?")
            attrs.append(a.upper() if ch.bold else a)
        out.append("T|" + text)
        out.append("A|" + "".join(attrs))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
