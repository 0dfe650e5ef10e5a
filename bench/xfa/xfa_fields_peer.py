"""The peer of bench_xfa_fields: python's xml.etree doing what the engine
does per field, on the same datasets packet: parse the packet, find the
leaf, change its text, serialise the tree (a set), then parse and find
again (a read back).

Usage: xfa_fields_peer.py PACKET_FILE FIELDS. Reads the packet before the
clock starts; prints the seconds for every field set and read back once.
"""

import sys
import time
import xml.etree.ElementTree as ET


def leaf(root, name):
    for e in root.iter():
        if len(e) == 0 and e.tag.rsplit("}", 1)[-1].lower() == name:
            return e
    return None


def main():
    with open(sys.argv[1], "rb") as f:
        packet = f.read()
    fields = int(sys.argv[2])
    start = time.perf_counter()
    for i in range(fields):
        name = "f%d" % i
        root = ET.fromstring(packet)
        leaf(root, name).text = "value %d" % i
        packet = ET.tostring(root)
        root = ET.fromstring(packet)
        if leaf(root, name).text != "value %d" % i:
            raise SystemExit("read back failed")
    print("%.6f" % (time.perf_counter() - start))


main()
