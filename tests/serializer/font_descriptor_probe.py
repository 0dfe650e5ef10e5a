"""Prints, for each font descriptor of a PDF, its FontBBox and ItalicAngle
as qpdf reads them, then how many glyphs of its embedded TrueType program
fontTools finds reachable through the program's cmap, and the glyph count:
  x0 y0 x1 y1 angle reached glyphs
(reached and glyphs are -1 without an embedded TrueType program)."""

import base64
import io
import json
import re
import subprocess
import sys

from fontTools.ttLib import TTFont

raw = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                      "--decode-level=generalized", sys.argv[1]],
                     check=True, capture_output=True).stdout
# qpdf writes reals such as "0." that the json module refuses.
objects = json.loads(re.sub(rb"(\d)\.(?=[\s,\]}])", rb"\1.0", raw))["qpdf"][1]


def value(ref):
    obj = objects["obj:" + ref]
    return obj.get("value", obj.get("stream"))


for key, obj in sorted(objects.items()):
    v = obj.get("value")
    if not isinstance(v, dict) or v.get("/Type") != "/FontDescriptor":
        continue
    reached = glyphs = -1
    if "/FontFile2" in v:
        stream = value(v["/FontFile2"])
        font = TTFont(io.BytesIO(base64.b64decode(stream["data"])))
        names = set()
        for table in font["cmap"].tables:
            names.update(table.cmap.values())
        reached, glyphs = len(names), font["maxp"].numGlyphs
    print(*v["/FontBBox"], v["/ItalicAngle"], reached, glyphs)
