#!/usr/bin/env python3
"""Reads the INI text that vuinst_bench parses with Python's configparser, for a
side-by-side throughput figure.

    bench/ini_compare.py BUILD_DIR/bench/vuinst_bench [SECTIONS ...]
"""
import configparser
import os
import subprocess
import sys
import tempfile
import time


def measure(text, repeat):
    best = None
    for _ in range(repeat):
        parser = configparser.RawConfigParser(strict=False, allow_no_value=True, inline_comment_prefixes=(";",))
        start = time.perf_counter()
        parser.read_string(text)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    bench = sys.argv[1]
    sizes = [int(s) for s in sys.argv[2:]] or [100, 1000, 10000, 100000]
    with tempfile.TemporaryDirectory() as tmp:
        for sections in sizes:
            path = os.path.join(tmp, "big.ini")
            subprocess.run([bench, "--write-ini=%s:%d" % (path, sections)], check=True)
            with open(path, "r", encoding="latin-1", newline="") as f:
                text = f.read()
            seconds = measure(text, 5 if sections <= 10000 else 2)
            print("configparser/%d: %d bytes, %.3f ms, %.1f MB/s"
                  % (sections, len(text), seconds * 1e3, len(text) / seconds / 1e6))


if __name__ == "__main__":
    main()
