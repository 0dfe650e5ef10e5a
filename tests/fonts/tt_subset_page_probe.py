"""Judges the one embedded TrueType subset of a PDF with qpdf and fontTools.

  tt_subset_page_probe.py PDF FULL_FONT TEXT_FILE WORKDIR

Writes WORKDIR/subset.ttf (the decoded FontFile2 program) and
WORKDIR/reference.pdf: the same file with the full program embedded in its
place and /CIDToGIDMap /Identity. The CIDs are the full program's glyph ids,
so both files must render alike. Also cuts the full program to the
characters of TEXT_FILE (UTF-8) with pyftsubset, keeping the hints and the
tables the embedded subset has. Prints, on one line, after fontTools has
read every table and every glyph of the embedded subset:
  decoded_length compressed_length glyph_count peer_length peer_deflated_length"""

import json
import os
import re
import subprocess
import sys
import zlib

from fontTools.ttLib import TTFont

pdf, full_font, text_file, work = sys.argv[1:5]


def qpdf_json(*extra):
    raw = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", *extra, pdf],
                         check=True, capture_output=True).stdout
    # qpdf writes reals such as "0." that the json module refuses.
    return json.loads(re.sub(rb"(\d)\.(?=[\s,\]}])", rb"\1.0", raw))["qpdf"]


header, objects = qpdf_json()
file_key = None
updates = {}
for key, obj in objects.items():
    value = obj.get("value")
    if not isinstance(value, dict):
        continue
    if value.get("/Subtype") == "/CIDFontType2":
        updates[key] = {"value": dict(value, **{"/CIDToGIDMap": "/Identity"})}
    if "/FontFile2" in value:
        assert file_key is None, "more than one embedded TrueType program"
        file_key = "obj:" + value["/FontFile2"]
assert file_key and updates, "no embedded TrueType CID font"

number = file_key[4:].split()[0]
subset = subprocess.run(["qpdf", "--show-object=" + number, "--filtered-stream-data", pdf],
                        check=True, capture_output=True).stdout
raw = subprocess.run(["qpdf", "--show-object=" + number, "--raw-stream-data", pdf],
                     check=True, capture_output=True).stdout
subset_path = os.path.join(work, "subset.ttf")
with open(subset_path, "wb") as out:
    out.write(subset)

font = TTFont(subset_path)
for tag in font.keys():
    font[tag]  # decompiles the table
glyf = font["glyf"]
for name in font.getGlyphOrder():
    glyf[name].getCoordinates(glyf)

full_size = os.path.getsize(full_font)
updates[file_key] = {"stream": {"dict": {"/Length1": full_size}, "datafile": full_font}}
update_path = os.path.join(work, "update.json")
with open(update_path, "w") as out:
    json.dump({"qpdf": [header, updates]}, out)
subprocess.run(["qpdf", pdf, "--update-from-json=" + update_path, os.path.join(work, "reference.pdf")],
               check=True, capture_output=True)
peer_path = os.path.join(work, "peer.ttf")
dropped = sorted(set(TTFont(full_font).keys()) - set(font.keys()) - {"GlyphOrder"})
subprocess.run(["pyftsubset", full_font, "--text-file=" + text_file, "--drop-tables+=" + ",".join(dropped),
                "--output-file=" + peer_path], check=True, capture_output=True)
with open(peer_path, "rb") as f:
    peer = f.read()
print(len(subset), len(raw), font["maxp"].numGlyphs, len(peer), len(zlib.compress(peer)))
