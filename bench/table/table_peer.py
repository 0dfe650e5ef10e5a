"""The peer of bench_table: the same rows laid out by the reportlab Table
into A4 pages, wrapped Paragraph cells, the document built into memory.

Usage: table_peer.py ROWS_FILE. ROWS_FILE holds one row a line, its cells
split by tabs. The rows are read before the clock starts; building the
cells, laying out the pages and writing the bytes are timed. Prints
"seconds pages bytes" on one line.
"""

import io
import sys
import time

from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.platypus import Paragraph, SimpleDocTemplate, Table, TableStyle

# The geometry of the engine's side (bench_table.cpp): 36 pt margins, six
# equal columns, 9 pt Helvetica, lines 1.2 apart, 3 pt padding, rows of a
# fixed height that holds three lines, a 0.5 pt grid.
MARGIN = 36.0
FONT_SIZE = 9.0
ROW_HEIGHT = 39.0
COLUMNS = 6


def main():
    with open(sys.argv[1], encoding="latin-1") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]

    start = time.perf_counter()
    style = ParagraphStyle("cell", fontName="Helvetica", fontSize=FONT_SIZE, leading=1.2 * FONT_SIZE)
    # The text carries no markup; escaping keeps the parser from reading any.
    cells = [[Paragraph(t.replace("&", "&amp;").replace("<", "&lt;"), style) for t in row] for row in rows]
    width = A4[0] - 2 * MARGIN
    table = Table(cells, colWidths=[width / COLUMNS] * COLUMNS, rowHeights=[ROW_HEIGHT] * len(cells))
    table.setStyle(TableStyle([
        ("GRID", (0, 0), (-1, -1), 0.5, (0, 0, 0)),
        ("VALIGN", (0, 0), (-1, -1), "TOP"),
        ("LEFTPADDING", (0, 0), (-1, -1), 3),
        ("RIGHTPADDING", (0, 0), (-1, -1), 3),
        ("TOPPADDING", (0, 0), (-1, -1), 3),
        ("BOTTOMPADDING", (0, 0), (-1, -1), 3),
    ]))
    out = io.BytesIO()
    doc = SimpleDocTemplate(out, pagesize=A4, leftMargin=MARGIN, rightMargin=MARGIN, topMargin=MARGIN,
                            bottomMargin=MARGIN)
    doc.build([table])
    data = out.getvalue()
    seconds = time.perf_counter() - start
    print(f"{seconds:.6f} {doc.page} {len(data)}")


if __name__ == "__main__":
    main()
