"""Puts the whole CFF program of a font's first face in place of every
embedded CFF subset of a PDF, so that a page can be drawn from both.

usage: cff_whole_face.py IN.pdf FONT.otf|.ttc OUT.pdf SCRATCH.cff

Text shows the source's glyph ids as CIDs, and the face's own charset maps
each CID to the glyph of that id, so the page must look the same.
"""

import json
import re
import subprocess
import sys

from fontTools.ttLib import TTFont

pdf, font, out, scratch = sys.argv[1:5]
text = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", pdf], check=True, capture_output=True).stdout
# qpdf writes reals such as "0." that strict JSON readers refuse.
doc = json.loads(re.sub(r"(?<=\d)\.(?=[\s,\]}])", ".0", text.decode()))
with open(scratch, "wb") as f:
    f.write(TTFont(font, fontNumber=0, lazy=True).reader["CFF "])
update = {}
for key, obj in doc["qpdf"][1].items():
    if obj.get("stream", {}).get("dict", {}).get("/Subtype") == "/CIDFontType0C":
        update[key] = {"stream": {"dict": {"/Subtype": "/CIDFontType0C"}, "datafile": scratch}}
if not update:
    sys.exit("no CFF subset in " + pdf)
with open(scratch + ".json", "w") as f:
    json.dump({"qpdf": [doc["qpdf"][0], update]}, f)
subprocess.run(["qpdf", pdf, out, "--update-from-json=" + scratch + ".json"], check=True)
