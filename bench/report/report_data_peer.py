"""The peer of bench_report_data: python3's own parsers reading the same
data files, timed inside the script.

Usage: report_data_peer.py json|xml PATH
Prints "seconds rows".
"""

import json
import sys
import time
import xml.etree.ElementTree as ET


def main():
    kind, path = sys.argv[1], sys.argv[2]
    start = time.perf_counter()
    if kind == "json":
        with open(path, "rb") as f:
            rows = len(json.load(f)["data"]["items"])
    else:
        rows = len(ET.parse(path).getroot().findall("order"))
    seconds = time.perf_counter() - start
    print("%.6f %d" % (seconds, rows))


if __name__ == "__main__":
    main()
