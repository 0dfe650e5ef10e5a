#!/usr/bin/env python3
"""Writes the form used by the annotation merge tests: a plain classic PDF.

usage: make_form_fixture.py OUT [bad-case]

Without a bad case: three pages (612 x 792). Page 1 holds the fields and
links, page 2 a name split into two widget kids with their own /T, the
note, its reply (listed before the note), the popup and a file
attachment, page 3 is the link target. Every widget appearance is a solid
box of its own colour filling the widget's /Rect, so a rendering shows
where each widget landed:

  name         text field, one widget          [50 700 250 730] blue
  agree        check box, /FT on the parent    [50 640 80 670]  green (/Yes)
  choice       radio group, two widget kids    [50 580 80 610]  red (/A, on)
                                               [100 580 130 610] magenta (/Off)
  person.first / person.last (page 2)          [50 700 150 720] / [200 700 300 720]
                                               yellow / cyan

A square at [0 0 10 20] on page 1 shows where a placement moves the
corner of the page. /CO lists choice before name; /DA names /F1 of /AcroForm /DR /Font.

With a bad case, a one-page file whose /Annots is broken that way
(see BAD_CASES).
"""

import sys

FIELD_COLOURS = {
    "blue": "0 0 1",
    "green": "0 1 0",
    "red": "1 0 0",
    "magenta": "1 0 1",
    "yellow": "1 1 0",
    "cyan": "0 1 1",
}


class Pdf:
    def __init__(self):
        self.objs = []

    def reserve(self):
        self.objs.append(None)
        return len(self.objs)

    def set(self, num, body):
        self.objs[num - 1] = body.encode("latin-1") if isinstance(body, str) else body

    def add(self, body):
        num = self.reserve()
        self.set(num, body)
        return num

    def stream(self, dict_entries, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        return self.add(b"<< " + dict_entries.encode("latin-1") + b" /Length %d >>\nstream\n" % len(data)
                        + data + b"\nendstream")

    def write(self, path, root):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for i, body in enumerate(self.objs, start=1):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objs) + 1)
        for off in offsets:
            out += b"%010d 00000 n \n" % off
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(self.objs) + 1, root, xref)
        with open(path, "wb") as f:
            f.write(out)


def box(pdf, w, h, colour):
    """A form XObject painting its whole box in one colour."""
    return pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 %d %d] /Resources << >>" % (w, h),
                      "%s rg 0 0 %d %d re f" % (FIELD_COLOURS[colour], w, h))


def page_content(pdf, text):
    return pdf.stream("", "BT /F1 18 Tf 72 760 Td (%s) Tj ET" % text)


def form(path):
    pdf = Pdf()
    catalog, pages, helv = pdf.reserve(), pdf.reserve(), pdf.reserve()
    pdf.set(helv, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    page = [pdf.reserve() for _ in range(3)]
    resources = "<< /Font << /F1 %d 0 R >> >>" % helv

    # Page 1: fields and links.
    name = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alice) /F 4 /Rect [50 700 250 730] "
                   "/DA (/F1 12 Tf 0 g) /P %d 0 R /AP << /N %d 0 R >> >>" % (page[0], box(pdf, 200, 30, "blue")))
    agree, agree_kid = pdf.reserve(), pdf.reserve()
    pdf.set(agree, "<< /FT /Btn /T (agree) /V /Yes /Kids [%d 0 R] >>" % agree_kid)
    pdf.set(agree_kid,
            "<< /Type /Annot /Subtype /Widget /Parent %d 0 R /F 4 /Rect [50 640 80 670] /AS /Yes /P %d 0 R "
            "/AP << /N << /Yes %d 0 R /Off %d 0 R >> >> >>" %
            (agree, page[0], box(pdf, 30, 30, "green"), box(pdf, 30, 30, "blue")))
    choice, radio_a, radio_b = pdf.reserve(), pdf.reserve(), pdf.reserve()
    pdf.set(choice, "<< /FT /Btn /Ff 49152 /T (choice) /V /A /DA (/F1 0 Tf 0 g) /Kids [%d 0 R %d 0 R] >>" %
            (radio_a, radio_b))
    pdf.set(radio_a, "<< /Type /Annot /Subtype /Widget /Parent %d 0 R /F 4 /Rect [50 580 80 610] /AS /A "
            "/P %d 0 R /AP << /N << /A %d 0 R /Off %d 0 R >> >> >>" %
            (choice, page[0], box(pdf, 30, 30, "red"), box(pdf, 30, 30, "yellow")))
    pdf.set(radio_b, "<< /Type /Annot /Subtype /Widget /Parent %d 0 R /F 4 /Rect [100 580 130 610] /AS /Off "
            "/P %d 0 R /AP << /N << /B %d 0 R /Off %d 0 R >> >> >>" %
            (choice, page[0], box(pdf, 30, 30, "red"), box(pdf, 30, 30, "magenta")))
    link = pdf.add("<< /Type /Annot /Subtype /Link /Rect [300 700 400 720] /Border [0 0 0] "
                   "/Dest [%d 0 R /XYZ 0 792 0] >>" % page[2])
    uri = pdf.add("<< /Type /Annot /Subtype /Link /Rect [300 660 400 680] /Border [0 0 0] "
                  "/A << /S /URI /URI (https://example.org/form) >> >>")
    corner = pdf.add("<< /Type /Annot /Subtype /Square /Rect [0 0 10 20] /C [0 0 1] /F 4 >>")

    # Page 2: split name, note with popup and reply, attachment.
    person, first, last = pdf.reserve(), pdf.reserve(), pdf.reserve()
    pdf.set(person, "<< /FT /Tx /T (person) /Kids [%d 0 R %d 0 R] >>" % (first, last))
    pdf.set(first, "<< /Type /Annot /Subtype /Widget /Parent %d 0 R /T (first) /V (Ada) /F 4 "
            "/Rect [50 700 150 720] /DA (/F1 10 Tf 0 g) /AP << /N %d 0 R >> >>" %
            (person, box(pdf, 100, 20, "yellow")))
    pdf.set(last, "<< /Type /Annot /Subtype /Widget /Parent %d 0 R /T (last) /V (Lovelace) /F 4 "
            "/Rect [200 700 300 720] /DA (/F1 10 Tf 0 g) /AP << /N %d 0 R >> >>" %
            (person, box(pdf, 100, 20, "cyan")))
    note, popup = pdf.reserve(), pdf.reserve()
    reply = pdf.add("<< /Type /Annot /Subtype /Text /Rect [450 670 470 690] /Contents (Agreed) /T (Bob) "
                    "/IRT %d 0 R /RT /R /Name /Comment >>" % note)
    pdf.set(note, "<< /Type /Annot /Subtype /Text /Rect [450 700 470 720] /Contents (Check the name) "
            "/T (Carol) /Popup %d 0 R /Name /Note /C [1 1 0] >>" % popup)
    pdf.set(popup, "<< /Type /Annot /Subtype /Popup /Rect [480 600 600 700] /Parent %d 0 R /Open false >>" % note)
    payload = pdf.stream("/Type /EmbeddedFile /Subtype /text#2Fplain", "attached text\n")
    attachment = pdf.add("<< /Type /Annot /Subtype /FileAttachment /Rect [450 600 470 620] /Name /PushPin "
                         "/Contents (data) /FS << /Type /Filespec /F (data.txt) /UF (data.txt) "
                         "/EF << /F %d 0 R >> >> >>" % payload)

    annots = [
        [name, agree_kid, radio_a, radio_b, link, uri, corner],
        [first, last, reply, note, popup, attachment],
        [],
    ]
    titles = ["Form page one", "Form page two", "Form page three"]
    for i in range(3):
        entries = " /Annots [%s]" % " ".join("%d 0 R" % a for a in annots[i]) if annots[i] else ""
        pdf.set(page[i], "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Resources %s /Contents %d 0 R%s >>" %
                (pages, resources, page_content(pdf, titles[i]), entries))
    pdf.set(pages, "<< /Type /Pages /Kids [%s] /Count 3 >>" % " ".join("%d 0 R" % p for p in page))
    acroform = pdf.add("<< /Fields [%d 0 R %d 0 R %d 0 R %d 0 R] /CO [%d 0 R %d 0 R] /DA (/F1 0 Tf 0 g) "
                       "/DR << /Font << /F1 %d 0 R >> >> >>" % (name, agree, choice, person, choice, name, helv))
    pdf.set(catalog, "<< /Type /Catalog /Pages %d 0 R /AcroForm %d 0 R >>" % (pages, acroform))
    pdf.write(path, catalog)


# Broken /Annots entries of one page. Each case returns the /Annots value
# (text after "/Annots ") given the page's object number.
def bad_not_array(pdf, page):
    return "<< /Subtype /Text /Rect [0 0 10 10] >>"


def bad_non_dicts(pdf, page):
    good = pdf.add("<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] /C [1 0 0] >>")
    missing = len(pdf.objs) + 50  # a number the file never defines
    return "[1 (text) /Name null [0 0 1 1] %d 0 R %d 0 R]" % (missing, good)


def bad_short_rect(pdf, page):
    a = pdf.add("<< /Type /Annot /Subtype /Square /Rect [10 20] >>")
    b = pdf.add("<< /Type /Annot /Subtype /Square /Rect (none) >>")
    c = pdf.add("<< /Type /Annot /Subtype /Square >>")
    d = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (short) /Rect [5] >>")
    return "[%d 0 R %d 0 R %d 0 R %d 0 R]" % (a, b, c, d)


def bad_loops(pdf, page):
    # Widgets whose parents form a cycle, replies answering each other,
    # a popup that is its own parent and popup, and a note that is its own reply.
    p1, p2 = pdf.reserve(), pdf.reserve()
    w1, w2 = pdf.reserve(), pdf.reserve()
    pdf.set(p1, "<< /FT /Tx /T (loop) /Parent %d 0 R /Kids [%d 0 R %d 0 R] >>" % (p2, w1, w2))
    pdf.set(p2, "<< /FT /Tx /T (pool) /Parent %d 0 R /Kids [%d 0 R] >>" % (p1, p1))
    pdf.set(w1, "<< /Type /Annot /Subtype /Widget /Parent %d 0 R /Rect [10 10 50 30] >>" % p1)
    pdf.set(w2, "<< /Type /Annot /Subtype /Widget /Parent %d 0 R /Rect [60 10 100 30] >>" % p1)
    w3 = pdf.reserve()
    pdf.set(w3, "<< /Type /Annot /Subtype /Widget /T (self) /Parent %d 0 R /Rect [110 10 150 30] >>" % w3)
    r1, r2 = pdf.reserve(), pdf.reserve()
    pdf.set(r1, "<< /Type /Annot /Subtype /Text /Rect [10 100 30 120] /IRT %d 0 R >>" % r2)
    pdf.set(r2, "<< /Type /Annot /Subtype /Text /Rect [40 100 60 120] /IRT %d 0 R >>" % r1)
    selfpop = pdf.reserve()
    pdf.set(selfpop, "<< /Type /Annot /Subtype /Popup /Rect [10 200 90 260] /Parent %d 0 R /Popup %d 0 R >>" %
            (selfpop, selfpop))
    selfnote = pdf.reserve()
    pdf.set(selfnote, "<< /Type /Annot /Subtype /Text /Rect [100 200 120 220] /IRT %d 0 R /Popup %d 0 R >>" %
            (selfnote, selfnote))
    return "[%s]" % " ".join("%d 0 R" % n for n in (w1, w2, w3, r1, r2, selfpop, selfnote))


def bad_many(pdf, page):
    # 20,000 small squares given directly in /Annots, plus one by reference.
    items = ["<< /Subtype /Square /Rect [%d %d %d %d] >>" % (i % 600, i % 780, i % 600 + 2, i % 780 + 2)
             for i in range(20000)]
    one = pdf.add("<< /Type /Annot /Subtype /Square /Rect [10 10 20 20] >>")
    return "[%s %d 0 R]" % ("\n".join(items), one)


BAD_CASES = {
    "not-array": bad_not_array,
    "non-dicts": bad_non_dicts,
    "short-rect": bad_short_rect,
    "loops": bad_loops,
    "many": bad_many,
}


def bad(path, case):
    pdf = Pdf()
    catalog, pages, page = pdf.reserve(), pdf.reserve(), pdf.reserve()
    annots = BAD_CASES[case](pdf, page)
    content = page_content(pdf, "Broken annotations")
    helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.set(page, "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 %d 0 R >> >> "
            "/Contents %d 0 R /Annots %s >>" % (pages, helv, content, annots))
    pdf.set(pages, "<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    pdf.set(catalog, "<< /Type /Catalog /Pages %d 0 R >>" % pages)
    pdf.write(path, catalog)


if __name__ == "__main__":
    if len(sys.argv) == 2:
        form(sys.argv[1])
    elif len(sys.argv) == 3 and sys.argv[2] in BAD_CASES:
        bad(sys.argv[1], sys.argv[2])
    else:
        sys.exit(__doc__)
