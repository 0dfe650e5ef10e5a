#!/usr/bin/env python3
"""Checks what a PDF claims against what independent readers see in it.

Usage: xmp_check.py FILE [--version V] [--pdfa PART LEVEL] [--pdfx VERSION]
                         [--pdfua PART] [--pdfvt VERSION] [--einvoice LEVEL FILENAME]
                         [--intent S] [--dates]

--pdfa also requires every font embedded, no encryption and each Info
entry mirrored by its XMP counterpart; --dates compares only the dates.

The packet comes from `pdfinfo -meta` and is parsed with xml.etree; RDF
properties are read in both element and attribute form. Exit status 0 when
every check holds; the failures are printed otherwise.
"""
import json
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
NS = {
    "pdfaid": "http://www.aiim.org/pdfa/ns/id/",
    "pdfxid": "http://www.npes.org/pdfx/ns/id/",
    "pdfuaid": "http://www.aiim.org/pdfua/ns/id/",
    "pdfvtid": "http://www.npes.org/pdfvt/ns/id/",
    "dc": "http://purl.org/dc/elements/1.1/",
    "xmp": "http://ns.adobe.com/xap/1.0/",
    "pdf": "http://ns.adobe.com/pdf/1.3/",
    "fx": "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#",
    "zf": "urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#",
}

failures = []


def fail(text):
    failures.append(text)


def run(*argv, binary=False):
    out = subprocess.run(argv, capture_output=True)
    return out.stdout if binary else out.stdout.decode("utf-8", "replace")


def properties(packet):
    """{(namespace, local name): first value} over every rdf:Description."""
    root = ET.fromstring(packet)
    found = {}

    def put(tag, value):
        if tag.startswith("{"):
            ns, local = tag[1:].split("}", 1)
            if ns != RDF:
                found.setdefault((ns, local), value)

    for desc in root.iter("{%s}Description" % RDF):
        for name, value in desc.attrib.items():
            put(name, value)
        for prop in desc:
            items = list(prop.iter("{%s}li" % RDF))
            value = items[0].text if items else prop.text
            put(prop.tag, (value or "").strip())
    return found


def info_entries(path):
    entries = {}
    for line in run("pdfinfo", "-rawdates", path).splitlines():
        key, sep, value = line.partition(":")
        if sep:
            entries[key.strip()] = value.strip()
    return entries


def xmp_date(pdf_date):
    """A raw PDF date in XMP form (seconds and offset as written)."""
    m = re.match(r"D:(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})(?:([+-])(\d{2})'(\d{2})'?|(Z))?", pdf_date)
    if not m:
        return None
    y, mo, d, h, mi, s, sign, oh, om, z = m.groups()
    tail = "Z" if z else ("%s%s:%s" % (sign, oh, om) if sign else "")
    return "%s-%s-%sT%s:%s:%s%s" % (y, mo, d, h, mi, s, tail)


def same_instant(a, b):
    # +00:00 and Z name the same offset.
    return a is not None and b is not None and a.replace("Z", "+00:00") == b.replace("Z", "+00:00")


def check_output_intents(path, wanted_s):
    text = run("qpdf", "--json=2", "--json-key=qpdf", path)
    # qpdf keeps a real's PDF spelling ("0."), which JSON readers refuse.
    doc = json.loads(re.sub(r"(?<=\d)\.(?=\s*[,\]}\n])", ".0", text))
    objects = doc["qpdf"][1]

    def resolve(value):
        while isinstance(value, str) and value.endswith(" R"):
            value = objects["obj:" + value]
            value = value.get("value", value.get("stream", {}).get("dict"))
        return value

    root = resolve(objects["trailer"]["value"]["/Root"])
    intents = resolve(root.get("/OutputIntents"))
    if not intents:
        fail("no /OutputIntents")
        return
    for intent in intents:
        intent = resolve(intent)
        if intent.get("/S") != "/" + wanted_s:
            fail("output intent /S %s, expected /%s" % (intent.get("/S"), wanted_s))
        ref = intent.get("/DestOutputProfile")
        n = resolve(ref).get("/N")
        number = ref.split()[0]
        profile = run("qpdf", "--show-object=" + number, "--filtered-stream-data", path, binary=True)
        space = profile[16:20]
        expected = {b"GRAY": 1, b"CMYK": 4}.get(space, 3)
        if len(profile) < 128 or profile[36:40] != b"acsp":
            fail("output intent profile is no ICC profile")
        elif n != expected:
            fail("profile /N %s but its header says %r" % (n, space))


def main(argv):
    path = argv[1]
    args = argv[2:]
    opts = {}
    while args:
        key = args.pop(0)
        count = {"--pdfa": 2, "--einvoice": 2, "--dates": 0}.get(key, 1)
        opts[key] = args[:count]
        args = args[count:]

    info = info_entries(path)
    if "--version" in opts and info.get("PDF version") != opts["--version"][0]:
        fail("PDF version %s, expected %s" % (info.get("PDF version"), opts["--version"][0]))

    packet = run("pdfinfo", "-meta", path, binary=True)
    start = packet.find(b"<?xpacket")
    if start < 0:
        start = packet.find(b"<x:xmpmeta")
    if start < 0:
        print("no XMP packet")
        return 1
    try:
        props = properties(packet[start:])
    except ET.ParseError as e:
        print("XMP packet does not parse: %s" % e)
        return 1

    def expect(prefix, name, value):
        got = props.get((NS[prefix], name))
        if got != value:
            fail("%s:%s is %r, expected %r" % (prefix, name, got, value))

    if "--pdfa" in opts:
        part, level = opts["--pdfa"]
        expect("pdfaid", "part", part)
        if level != "-":
            expect("pdfaid", "conformance", level)
        if info.get("Encrypted", "no").split()[0] != "no":
            fail("encrypted")
        for line in run("pdffonts", path).splitlines()[2:]:
            cols = line.split()
            # name type [encoding...] emb sub uni object ID: emb is 5th from the end
            if len(cols) >= 7 and cols[-5] != "yes":
                fail("font not embedded: " + line)
        mirrors = (("Producer", "pdf", "Producer"), ("Title", "dc", "title"), ("Author", "dc", "creator"),
                   ("Subject", "dc", "description"), ("Keywords", "pdf", "Keywords"),
                   ("Creator", "xmp", "CreatorTool"))
        for key, prefix, name in mirrors:
            if key in info and info[key] != props.get((NS[prefix], name)):
                fail("Info %s %r differs from %s:%s %r" % (key, info[key], prefix, name,
                                                          props.get((NS[prefix], name))))
    if "--pdfa" in opts or "--dates" in opts:
        for key, name in (("CreationDate", "CreateDate"), ("ModDate", "ModifyDate")):
            if key in info and not same_instant(xmp_date(info[key]), props.get((NS["xmp"], name))):
                fail("Info %s %r differs from xmp:%s %r" % (key, info[key], name, props.get((NS["xmp"], name))))
    if "--pdfx" in opts:
        expect("pdfxid", "GTS_PDFXVersion", opts["--pdfx"][0])
    if "--pdfvt" in opts:
        expect("pdfvtid", "GTS_PDFVTVersion", opts["--pdfvt"][0])
    if "--pdfua" in opts:
        expect("pdfuaid", "part", opts["--pdfua"][0])
    if "--einvoice" in opts:
        level, filename = opts["--einvoice"]
        prefix = "zf" if filename == "ZUGFeRD-invoice.xml" else "fx"
        expect(prefix, "ConformanceLevel", level)
        expect(prefix, "DocumentFileName", filename)
        expect(prefix, "DocumentType", "INVOICE")
    if "--intent" in opts:
        check_output_intents(path, opts["--intent"][0])

    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
