#pragma once

// The module patterns another encoder (the zint command-line tool) makes
// for the same data: one string of '1' and '0' per row, each cut after its
// last dark module, since the dump pads rows to whole bytes.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace testsupport {

inline bool ZintAvailable() {
    static const bool found = RunTool({"zint", "--version"}).status == 0;
    if (!found && UnderCi()) ADD_FAILURE() << "zint is missing; scripts/setup installs it";
    return found;
}

// Rows of `zint -b symbology --dump -d data` plus any further options; empty
// when zint refuses the data.
inline std::vector<std::string> ZintRows(int symbology, const std::string& data,
                                         const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {"zint", "-b", std::to_string(symbology), "--dump", "--esc", "-d", data};
    argv.insert(argv.end(), options.begin(), options.end());
    const ToolResult r = RunTool(argv);
    std::vector<std::string> rows;
    if (r.status != 0) return rows;
    for (const std::string& line : SplitLines(r.output + "\n")) {
        // Warnings share the stream; a row is hexadecimal digits and blanks only.
        if (line.empty() || line.find_first_not_of("0123456789ABCDEF ") != std::string::npos) continue;
        std::string bits;
        for (char c : line) {
            int v = -1;
            if (c >= '0' && c <= '9') v = c - '0';
            if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            if (v < 0) continue;
            for (int b = 3; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
        }
        const size_t last = bits.find_last_of('1');
        if (last == std::string::npos) continue;
        rows.push_back(bits.substr(0, last + 1));
    }
    return rows;
}

// What independent readers make of the barcode in a picture, as lines
// "<reader>:<hex of the data>": the zxing reader (in a process of its own,
// since its multi-symbol search can abort on tall bars) and zbar always,
// dmtxread when asked. With qrFacts, also "level:<L, M, Q or H>" from the
// zxing command-line reader and "side:<modules>" measured off the picture
// (the finder pattern's top edge is seven modules wide). "missing:<tool>"
// when a reader is not installed.
inline std::vector<std::string> ScanBarcode(const std::string& png, bool dmtx = false, bool qrFacts = false) {
    const std::string out = RunPython(R"(
import subprocess, sys
path, dmtx, qr = sys.argv[1], sys.argv[2] == '1', sys.argv[3] == '1'
zxing = """
import sys, zxingcpp, PIL.Image
r = zxingcpp.read_barcode(PIL.Image.open(sys.argv[1]))
if r is not None and r.valid:
    print('zxing:' + bytes(r.bytes).hex())
"""
try:
    import zxingcpp
    p = subprocess.run([sys.executable, '-c', zxing, path], capture_output=True)
    sys.stdout.write(p.stdout.decode())
except ImportError:
    print('missing:zxing')
def run(argv):
    try:
        return subprocess.run(argv, capture_output=True)
    except FileNotFoundError:
        print('missing:' + argv[0])
        return None
p = run(['zbarimg', '-q', '--raw', '-Sbinary', path])
if p and p.returncode == 0:
    out = p.stdout
    print('zbar:' + (out[:-1] if out.endswith(b'\n') else out).hex())
if dmtx:
    p = run(['dmtxread', '-N1', path])
    if p and p.returncode == 0:
        print('dmtx:' + p.stdout.hex())
if qr:
    p = run(['ZXingReader', path])
    for line in (p.stdout if p else b'').decode('latin-1').split('\n'):
        if line.startswith('EC Level:'):
            print('level:' + line.split(':', 1)[1].strip())
    import PIL.Image, PIL.ImageOps
    img = PIL.Image.open(path).convert('L')
    box = PIL.ImageOps.invert(img).point(lambda v: 255 if v > 128 else 0).getbbox()
    if box:
        x0, y0, x1, y1 = box
        run_length = 0
        while x0 + run_length < x1 and img.getpixel((x0 + run_length, y0)) < 128:
            run_length += 1
        if run_length:
            print('side:%d' % round(7 * (x1 - x0) / run_length))
)",
                                      {png, dmtx ? "1" : "0", qrFacts ? "1" : "0"});
    return SplitLines(out);
}

inline std::string HexOf(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// True when every reader is there; under CI a missing one fails the test.
inline bool BarcodeReadersPresent() {
    for (const std::string& line : ScanBarcode("/nonexistent.png", true, false))
        if (line.rfind("missing:", 0) == 0) {
            if (UnderCi()) ADD_FAILURE() << "barcode reader missing: " << line;
            return false;
        }
    return RunTool({"pdftoppm", "-v"}).status == 0;
}

// The error channel's last message, empty when there is none.
inline std::string ErrorOf(void* pdf) {
    const char* m = pdfGetErrorMessage(pdf);
    return m ? m : "";
}

// The open page's content stream as it stands.
inline std::string PageContent(void* pdf) {
    const uint8_t* buffer = nullptr;
    const int32_t n = pdfGetContent(pdf, &buffer);
    return n > 0 && buffer ? std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n)) : "";
}

// A document in memory with an open page.
inline void* NewDocWithPage() {
    void* pdf = pdfNewPDF();
    EXPECT_TRUE(pdfCreateNewPDFA(pdf, ""));
    EXPECT_TRUE(pdfAppend(pdf));
    return pdf;
}

// A rectangle of a content stream in page space, with the red part of the
// "rg" fill colour in force.
struct PageRect {
    double x, y, w, h, red;
};

// Numbers and operators of a content stream, in order: calls op(name,
// operands) for each operator.
template <class Op>
void ForEachOperator(const std::string& content, Op&& op) {
    std::istringstream in(content);
    in.imbue(std::locale::classic());
    std::vector<double> operands;
    std::string w;
    while (in >> w) {
        const char c = w[0];
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            operands.push_back(std::stod(w));
            continue;
        }
        op(w, operands);
        operands.clear();
    }
}

// The "re" rectangles taken through the matrices ("cm") in force, which
// the barcodes keep axis-aligned.
inline std::vector<PageRect> PageRects(const std::string& content) {
    using Matrix = std::array<double, 6>;
    std::vector<PageRect> rects;
    std::vector<std::pair<Matrix, double>> saved;
    Matrix ctm{1, 0, 0, 1, 0, 0};
    double red = 0;
    ForEachOperator(content, [&](const std::string& w, const std::vector<double>& o) {
        if (w == "q") saved.push_back({ctm, red});
        if (w == "Q" && !saved.empty()) {
            ctm = saved.back().first;
            red = saved.back().second;
            saved.pop_back();
        }
        if (w == "rg" && o.size() >= 3) red = o[o.size() - 3];
        if (w == "cm" && o.size() >= 6) {
            const double* m = &o[o.size() - 6];
            ctm = {m[0] * ctm[0] + m[1] * ctm[2], m[0] * ctm[1] + m[1] * ctm[3],
                   m[2] * ctm[0] + m[3] * ctm[2], m[2] * ctm[1] + m[3] * ctm[3],
                   m[4] * ctm[0] + m[5] * ctm[2] + ctm[4], m[4] * ctm[1] + m[5] * ctm[3] + ctm[5]};
        }
        if (w == "re" && o.size() >= 4) {
            const double* r = &o[o.size() - 4];
            rects.push_back({ctm[0] * r[0] + ctm[4], ctm[3] * r[1] + ctm[5], ctm[0] * r[2], ctm[3] * r[3], red});
        }
    });
    return rects;
}

// The points of the "m" operators.
inline std::vector<std::pair<double, double>> MoveTos(const std::string& content) {
    std::vector<std::pair<double, double>> points;
    ForEachOperator(content, [&](const std::string& w, const std::vector<double>& o) {
        if (w == "m" && o.size() >= 2) points.push_back({o[o.size() - 2], o.back()});
    });
    return points;
}

}  // namespace testsupport
