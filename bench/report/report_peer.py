"""The peer of bench_report: the same grouped order list laid out by the
peer library's flowable layout into A4 pages, one table a group, the
document built into memory.

Usage: report_peer.py CSV_FILE. CSV_FILE holds a header line and the rows
Id,Customer,Date,Qty,Amount, the customer changing every group. Reading and
parsing the file, computing the group sums and averages, laying out the
pages and writing the bytes are all timed, as the engine's run reads its
data source itself. Prints "seconds pages bytes save_seconds" on one line,
where save_seconds is the part spent in the canvas save: the pages are
drawn there with their "Page n of m" footers and the file written, the
nearest thing to a separate export this layout has.
"""

import csv
import io
import sys
import time

from reportlab.lib.pagesizes import A4
from reportlab.lib.units import mm
from reportlab.pdfgen import canvas
from reportlab.platypus import BaseDocTemplate, Frame, PageTemplate, Table, TableStyle

# The geometry of the engine's side (bench_report.cpp): 10 mm margins, a
# page header of 8 mm and a page footer of 6 mm, detail rows of 5 mm, group
# header and footer rows of 6 mm, 10 pt Helvetica, the columns at the same
# offsets, quantities and amounts aligned right.
MARGIN = 10 * mm
HEADER = 8 * mm
FOOTER = 6 * mm
DETAIL_ROW = 5 * mm
GROUP_ROW = 6 * mm
COLUMN_WIDTHS = [20 * mm, 70 * mm, 30 * mm, 25 * mm, 45 * mm]
FONT = "Helvetica"
FONT_SIZE = 10

SAVE_SECONDS = [0.0]


class NumberedCanvas(canvas.Canvas):
    """Holds every page until the document ends, so that each footer can
    name the page count."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._held = []

    def showPage(self):
        self._held.append(dict(self.__dict__))
        self._startPage()

    def save(self):
        start = time.perf_counter()
        total = len(self._held)
        for state in self._held:
            self.__dict__.update(state)
            self.setFont(FONT, FONT_SIZE)
            self.drawString(MARGIN, MARGIN + FOOTER - FONT_SIZE, f"Page {self._pageNumber} of {total}")
            super().showPage()
        super().save()
        SAVE_SECONDS[0] = time.perf_counter() - start


def draw_page_header(c, doc):
    c.saveState()
    c.setFont(FONT, FONT_SIZE)
    c.drawString(MARGIN, A4[1] - MARGIN - FONT_SIZE, "Orders")
    c.restoreState()


GROUP_STYLE = TableStyle([
    ("FONT", (0, 0), (-1, -1), FONT, FONT_SIZE),
    ("ALIGN", (3, 0), (4, -1), "RIGHT"),
    ("VALIGN", (0, 0), (-1, -1), "TOP"),
    ("LEFTPADDING", (0, 0), (-1, -1), 0),
    ("RIGHTPADDING", (0, 0), (-1, -1), 0),
    ("TOPPADDING", (0, 0), (-1, -1), 0),
    ("BOTTOMPADDING", (0, 0), (-1, -1), 0),
    # The header and footer rows carry one text from the first column.
    ("ALIGN", (0, 0), (-1, 0), "LEFT"),
    ("ALIGN", (0, -1), (-1, -1), "LEFT"),
])


def group_table(customer, rows):
    # Added in row order, as the engine's SUM adds them.
    total = 0.0
    for r in rows:
        total += float(r[4])
    data = [[customer, "", "", "", ""]]
    data.extend(rows)
    data.append([f"Sum {total:.15g}  Avg {total / len(rows):.15g}", "", "", "", ""])
    heights = [GROUP_ROW] + [DETAIL_ROW] * len(rows) + [GROUP_ROW]
    return Table(data, colWidths=COLUMN_WIDTHS, rowHeights=heights, style=GROUP_STYLE, hAlign="LEFT")


def main():
    start = time.perf_counter()
    with open(sys.argv[1], newline="", encoding="utf-8") as f:
        reader = csv.reader(f)
        next(reader)
        flowables = []
        customer, rows = None, []
        for row in reader:
            if row[1] != customer and rows:
                flowables.append(group_table(customer, rows))
                rows = []
            customer = row[1]
            rows.append(row)
        if rows:
            flowables.append(group_table(customer, rows))

    out = io.BytesIO()
    frame = Frame(MARGIN, MARGIN + FOOTER, A4[0] - 2 * MARGIN, A4[1] - 2 * MARGIN - HEADER - FOOTER,
                  leftPadding=0, rightPadding=0, topPadding=0, bottomPadding=0)
    template = PageTemplate(frames=[frame], onPage=draw_page_header)
    doc = BaseDocTemplate(out, pagesize=A4, pageTemplates=[template])
    doc.build(flowables, canvasmaker=NumberedCanvas)
    data = out.getvalue()
    seconds = time.perf_counter() - start
    print(f"{seconds:.6f} {doc.page} {len(data)} {SAVE_SECONDS[0]:.6f}")


if __name__ == "__main__":
    main()
