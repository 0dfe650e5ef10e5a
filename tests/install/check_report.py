#!/usr/bin/env python3
"""Checks the example's report, hello-report.pdf, against its definition
hello-report.zrpt with tools of its own: the rows and group sums come from
the CSV inside the definition, the text from pdftotext, the page count from
pdfinfo and one page as pixels from pdftoppm, beside the example's own
picture of that page, hello-report.ppm; the tables hello-report.csv and
hello-report.xlsx are read with csv and openpyxl.

Usage: check_report.py FOLDER PAGES, PAGES being the count the example
printed. Prints a one-line summary; exits 1 with the faults found."""
import csv
import io
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
from decimal import Decimal

MM_PER_INCH = Decimal("25.4")


def run(*args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def read_ppm(data):
    """Width, height and RGB bytes of a binary PPM with 8-bit samples."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos : pos + 1].isspace():
            pos += 1
        if data[pos : pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end : end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit P6 picture")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1 : pos + 1 + width * height * 3]


def pixel(picture, x, y):
    width, _, rgb = picture
    i = (y * width + x) * 3
    return tuple(rgb[i : i + 3])


def near(a, b):
    return all(abs(p - q) <= 2 for p, q in zip(a, b))


def main(folder, printed):
    faults = []
    pdf = folder + "/hello-report.pdf"
    root = ET.parse(folder + "/hello-report.zrpt").getroot()

    # The orders, exactly as the definition holds them.
    conn = root.find("datasources/datasource").get("conn")
    assert conn.startswith("text:"), conn
    table = list(csv.reader(io.StringIO(conn[len("text:") :])))
    header, rows = table[0], table[1:]
    amount = header.index("Amount")
    sums = {}
    for row in rows:
        sums[row[0]] = sums.get(row[0], Decimal(0)) + Decimal(row[amount])

    info = run("pdfinfo", pdf).decode()
    pages = int(re.search(r"^Pages:\s+(\d+)$", info, re.M).group(1))
    if pages != printed:
        faults.append("pdfinfo counts %d pages, the example printed %d" % (pages, printed))
    if pages < 2:
        faults.append("one page only: the page footers are not exercised")

    text = run("pdftotext", "-layout", "-enc", "UTF-8", pdf, "-").decode("utf-8")
    lines = text.splitlines()
    for row in rows:
        # A row is one line: its values in column order, nothing else between.
        shape = re.compile(r"(?:^|\s)" + r"\s+".join(re.escape(v) for v in row) + r"(?:\s|$)")
        if not any(shape.search(line) for line in lines):
            faults.append("no line shows the row %s" % row)
    for customer, total in sums.items():
        shape = re.compile(re.escape(customer) + r"\b.*(?<![\d.])" + re.escape(str(total)) + r"(?![\d.])")
        if not any(shape.search(line) for line in lines):
            faults.append("no line shows %s with its sum %s" % (customer, total))
    summary = next(b for b in root.findall("bands/band") if b.get("kind") == "summary").find("text").text
    count_line = summary.replace("{{COUNT()}}", str(len(rows)))
    if count_line not in text:
        faults.append('the summary does not say "%s"' % count_line)
    for n in range(1, pages + 1):
        page_text = run("pdftotext", "-layout", "-f", str(n), "-l", str(n), pdf, "-").decode("utf-8")
        if len(re.findall(r"\bPage %d of %d\b" % (n, pages), page_text)) != 1:
            faults.append('page %d does not say "Page %d of %d" once' % (n, n, pages))

    # The group header's filled bar on page 1: below the page-level header
    # bands, at its millimetre offsets inside its band.
    page = root.find("page")
    left, top = Decimal(page.get("marginLeft")), Decimal(page.get("marginTop"))
    bands = root.findall("bands/band")
    above = sum(Decimal(b.get("height")) for b in bands if b.get("kind") in ("reportheader", "pageheader"))
    group = next(b for b in bands if b.get("kind") == "groupheader")
    bar = group.find("shape")
    styles = {s.get("name"): s for s in root.findall("styles/style")}
    bgr = int(styles[bar.get("style")].get("backColor"), 16)  # written BBGGRR
    fill = (bgr & 0xFF, bgr >> 8 & 0xFF, bgr >> 16)
    bx, by, bw, bh = (Decimal(bar.get(k)) for k in ("x", "y", "w", "h"))
    # 3 mm inside the bar's right end, halfway down, clear of the band's texts;
    # and 1.5 mm above the bar, where the page stays white.
    inside = (bx + bw - 3, by + bh / 2)
    for t in group.findall("text"):
        tx, ty, tw, th = (Decimal(t.get(k)) for k in ("x", "y", "w", "h"))
        assert not (tx <= inside[0] <= tx + tw and ty <= inside[1] <= ty + th), "sample point under a text"
    outside = (inside[0], by - Decimal("1.5"))
    size = re.search(r"^Page size:\s+([\d.]+) x ([\d.]+) pts", info, re.M)
    page_w_pt, page_h_pt = Decimal(size.group(1)), Decimal(size.group(2))

    poppler = read_ppm(run("pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf))
    with open(folder + "/hello-report.ppm", "rb") as f:
        own = read_ppm(f.read())
    for name, picture in (("pdftoppm", poppler), ("hello-report.ppm", own)):
        width, height, _ = picture
        dpi_x, dpi_y = width * 72 / page_w_pt, height * 72 / page_h_pt
        if abs(dpi_x - dpi_y) > Decimal("0.5"):
            faults.append("%s: %d x %d pixels is not the page's shape" % (name, width, height))
            continue

        def px(point):
            x, y = left + point[0], top + above + point[1]
            return int(x * dpi_x / MM_PER_INCH), int(y * dpi_y / MM_PER_INCH)

        got = pixel(picture, *px(inside))
        if not near(got, fill):
            faults.append("%s: inside the bar at %s the colour is %s, not %s" % (name, px(inside), got, fill))
        got = pixel(picture, *px(outside))
        if near(got, fill):
            faults.append("%s: above the bar at %s the colour is the fill, %s" % (name, px(outside), got))

    # The same run as tables: a row per order, the detail band's unnamed
    # elements named by position; the workbook keeps numbers as numbers.
    columns = ["Col%d" % (i + 1) for i in range(len(header))]
    with open(folder + "/hello-report.csv", newline="", encoding="utf-8") as f:
        if list(csv.reader(f)) != [columns] + rows:
            faults.append("hello-report.csv does not hold the orders")
    import openpyxl

    number = re.compile(r"[+-]?\d+(\.\d+)?\Z")
    typed = [[float(v) if number.match(v) else v for v in row] for row in rows]
    sheet = openpyxl.load_workbook(folder + "/hello-report.xlsx")["Report"]
    cells = [[v if isinstance(v, str) else float(v) for v in r] for r in sheet.iter_rows(values_only=True)]
    if cells != [columns] + typed:
        faults.append("hello-report.xlsx does not hold the orders")

    if faults:
        print("; ".join(faults))
        return 1
    print(
        "hello-report.pdf: %d pages, %d rows and sums %s shown, bar colour #%02X%02X%02X in both pictures;"
        " the CSV and XLSX tables hold the rows"
        % (pages, len(rows), ", ".join(str(s) for s in sums.values()), *fill)
    )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2])))
