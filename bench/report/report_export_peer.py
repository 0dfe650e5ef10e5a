"""The CSV peer of bench_report_export: python3's csv writer writing the
same cells the engine's CSV export writes, timed inside the script.

Usage: report_export_peer.py SOURCE.csv OUT.csv
The source rows are read before the clock starts. Prints "seconds bytes".
"""

import csv
import os
import sys
import time


def main():
    source, out = sys.argv[1], sys.argv[2]
    with open(source, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    start = time.perf_counter()
    with open(out, "w", newline="", encoding="utf-8") as f:
        csv.writer(f).writerows(rows)
    seconds = time.perf_counter() - start
    print("%.6f %d" % (seconds, os.path.getsize(out)))


if __name__ == "__main__":
    main()
