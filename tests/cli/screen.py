#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a terminal of COLUMNS x ROWS shows after the bytes on standard input: pyte, a terminal
emulator, draws them. Prints each row (trailing blanks cut), then "cursor X Y"."""
import sys

import pyte

columns, rows = int(sys.argv[1]), int(sys.argv[2])
screen = pyte.Screen(columns, rows)
pyte.ByteStream(screen).feed(sys.stdin.buffer.read())
for line in screen.display:
    sys.stdout.write(line.rstrip() + "\n")
sys.stdout.write("cursor %d %d\n" % (screen.cursor.x, screen.cursor.y))
