#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The peer of the breach list's look-ups: each hash of HASHES (one a line) found by bisection
over the memory-mapped list ordered by hash, as a short script would. Prints the seconds taken.

Usage: hibp_bisect.py LIST HASHES
"""
import mmap
import sys
import time


def count(data, target):
    lo, hi = 0, len(data)
    while lo < hi:
        mid = (lo + hi) // 2
        start = data.rfind(b"\n", 0, mid) + 1
        end = data.find(b"\n", start)
        end = len(data) if end < 0 else end
        line = data[start:end]
        key = line[:40]
        if key == target:
            return int(line[41:].strip())
        if key < target:
            lo = end + 1
        else:
            hi = start
    return 0


def main():
    with open(sys.argv[2], "rb") as f:
        targets = [line.strip().upper() for line in f if line.strip()]
    with open(sys.argv[1], "rb") as f:
        data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        start = time.monotonic()
        found = sum(1 for target in targets if count(data, target) > 0)
        seconds = time.monotonic() - start
    print(f"{seconds:.6f} {found}")


if __name__ == "__main__":
    main()
