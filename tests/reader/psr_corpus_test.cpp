// The program of every page's decoded content, compared with pikepdf's parse
// of the same bytes (qpdf's tokenizer): operators in order, operands with
// dictionaries compared by their entries in key order (qpdf keeps no order and
// no null entries), numbers to 1e-9 relative, string and name bytes, inline
// image data. Bounded: files up to 5 MB that
// `qpdf --check` passes, their first three pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/byte_stream.h"
#include "reader/psr_content.h"
#include "reader/source_doc.h"
#include "support/corpus.h"
#include "support/oracle.h"

namespace {

using testsupport::CorpusDir;

// Prints one block per content file: "F path", then "O n op-hex" or
// "I n data-hex" followed by n operand lines (N number, S string-hex,
// M name-hex, B 0|1, Z null, D n + n key and value pairs in key order,
// A n + n items), "X reason" when
// pikepdf refuses the content; "E" at the end.
const char* kDumpScript = R"PY(
import sys, decimal, pikepdf

def name_bytes(o):
    raw = o.unparse()[1:]
    out = bytearray(); i = 0
    while i < len(raw):
        if raw[i] == 0x23 and i + 3 <= len(raw):
            out.append(int(raw[i+1:i+3], 16)); i += 3
        else:
            out.append(raw[i]); i += 1
    return bytes(out)

def emit(o, w):
    if isinstance(o, bool): w("B %d" % int(o))
    elif o is None: w("Z")
    elif isinstance(o, (int, decimal.Decimal, float)): w("N %r" % float(o))
    elif isinstance(o, pikepdf.Name): w("M " + name_bytes(o).hex())
    elif isinstance(o, pikepdf.String): w("S " + bytes(o).hex())
    elif isinstance(o, pikepdf.Array):
        w("A %d" % len(o))
        for it in o: emit(it, w)
    elif isinstance(o, pikepdf.Dictionary):
        keys = sorted((name_bytes(pikepdf.Name(k)), k) for k in o.keys())
        w("D %d" % len(keys))
        for b, k in keys:
            w("M " + b.hex())
            emit(o[k], w)
    else: w("U " + type(o).__name__)

pdf = pikepdf.new()
w = lambda s: sys.stdout.write(s + "\n")
for path in open(sys.argv[1]).read().split("\n"):
    if not path: continue
    w("F " + path)
    try:
        prog = pikepdf.parse_content_stream(pikepdf.Stream(pdf, open(path, "rb").read()))
    except Exception as e:
        w("X " + str(e).replace("\n", " ")); continue
    for x in prog:
        if isinstance(x, pikepdf.ContentStreamInlineImage):
            ops = list(x.iimage._image_object)
            w("I %d %s" % (len(ops), x.iimage._data._inline_image_raw_bytes().hex()))
            for o in ops: emit(o, w)
        else:
            w("O %d %s" % (len(x.operands), x.operator.unparse().hex()))
            for o in x.operands: emit(o, w)
w("E")
)PY";

// The common form in which both parsers' operands are compared: FromOurs fills it from a
// PsrOperand and ReadVal from the script's lines. Numbers use num, booleans use it as 0 or 1, and
// strings and names use bytes. Arrays and dictionaries use items, a dictionary as key, value, key,
// value in key order.
struct Val {
    char kind = 'Z';  // N S M B Z D A
    double num = 0;
    std::string bytes;
    std::vector<Val> items;
};

// An inline image fills data and leaves op empty; any other operator does the reverse.
struct Instr {
    bool image = false;
    std::string op;
    std::string data;
    std::vector<Val> operands;
};

struct Listing {
    // Empty when the content was accepted, and Differ tests it before it looks at the program.
    std::string refused;  // pikepdf's reason when it refused the content
    std::vector<Instr> program;
};

std::string Unhex(const std::string& hex) {
    std::string out;
    // Two digits make one byte, so "7267" gives "rg". An empty text gives no bytes, and a single
    // digit left over at the end is not read.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Reads one whole value, nested ones included, and leaves the stream at the line after it. The
// callers depend on this, since values follow each other with nothing between them but the counts
// given beforehand.
Val ReadVal(std::istream& in) {
    std::string line;
    std::getline(in, line);
    Val v;
    // An empty line or the end of the text gives '?', a kind FromOurs never produces, so output
    // that stops early is reported as a difference in kind.
    v.kind = line.empty() ? '?' : line[0];
    // Skips the letter and the blank. An empty string arrives as "S " and a null as "Z", and both
    // leave nothing here.
    const std::string rest = line.size() > 2 ? line.substr(2) : "";
    if (v.kind == 'N') v.num = std::strtod(rest.c_str(), nullptr);
    if (v.kind == 'S' || v.kind == 'M') v.bytes = Unhex(rest);
    if (v.kind == 'B') v.num = rest == "1";
    if (v.kind == 'U') v.bytes = rest;
    if (v.kind == 'A' || v.kind == 'D') {
        // The count of a dictionary is in pairs, so "D 2" is followed by four values: name, value,
        // name, value.
        const int n = std::stoi(rest) * (v.kind == 'D' ? 2 : 1);
        for (int i = 0; i < n; ++i) v.items.push_back(ReadVal(in));
    }
    return v;
}

std::map<std::string, Listing> ReadListings(const std::string& text) {
    std::map<std::string, Listing> out;
    std::istringstream in(text);
    // Points into the map, whose elements stay where they are when others are added.
    Listing* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        // Drops the closing "E". A null's "Z" is as short, but ReadVal has already consumed it
        // along with its operator.
        if (line.size() < 2) continue;
        const std::string rest = line.substr(2);
        if (line[0] == 'F') {
            // Creates the listing at once, so content without any operators still has an entry to
            // be found.
            current = &out[rest];
        } else if (current && line[0] == 'X') {
            current->refused = rest;
        } else if (current && (line[0] == 'O' || line[0] == 'I')) {
            Instr ins;
            ins.image = line[0] == 'I';
            const size_t blank = rest.find(' ');
            // For "O 3 7267" the rest is "3 7267", which gives three operands and the operator rg.
            const int n = std::stoi(rest.substr(0, blank));
            const std::string hex = blank == std::string::npos ? "" : rest.substr(blank + 1);
            (ins.image ? ins.data : ins.op) = Unhex(hex);
            // The operand lines must be taken here, or the loop would go on to read them as lines
            // of its own.
            for (int i = 0; i < n; ++i) ins.operands.push_back(ReadVal(in));
            current->program.push_back(std::move(ins));
        }
    }
    return out;
}

Val FromOurs(const zorva::PsrOperand& o) {
    Val v;
    switch (o.kind) {
        case zorva::kPsrNumber:
            v.kind = 'N';
            v.num = o.num;
            break;
        case zorva::kPsrString:
            v.kind = 'S';
            v.bytes = o.str;
            break;
        case zorva::kPsrName:
            v.kind = 'M';
            v.bytes = o.str;
            break;
        case zorva::kPsrBool:
            v.kind = 'B';
            v.num = o.boolValue;
            break;
        case zorva::kPsrArray:
            v.kind = 'A';
            for (const auto& it : o.items) v.items.push_back(FromOurs(it));
            break;
        case zorva::kPsrDict: {
            v.kind = 'D';
            std::vector<std::pair<Val, Val>> pairs;
            // Entries with a null value are left out because qpdf has none to compare with: <</B 1
            // /A null>> becomes just /B 1. Nulls inside arrays stay, as there they hold a
            // position.
            for (size_t i = 0; i + 1 < o.items.size(); i += 2)
                if (o.items[i + 1].kind != zorva::kPsrNull)
                    pairs.emplace_back(FromOurs(o.items[i]), FromOurs(o.items[i + 1]));
            // Strings compare byte by byte as unsigned values, the same order in which the script
            // sorts its keys. Without this the position by position comparison in Differ would
            // report dictionaries that differ only in order.
            std::stable_sort(pairs.begin(), pairs.end(),
                             [](const auto& a, const auto& b) { return a.first.bytes < b.first.bytes; });
            for (auto& [key, value] : pairs) {
                v.items.push_back(std::move(key));
                v.items.push_back(std::move(value));
            }
            break;
        }
        default:
            v.kind = 'Z';
    }
    return v;
}

// The six white space bytes of PDF: null, tab, line feed, form feed, carriage return and blank.
bool IsImageSpace(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// Why two values differ, or "" when they agree.
std::string Differ(const Val& ours, const Val& theirs, bool inImage) {
    // From here on both sides are of the same kind, so the cases below look at one of them only.
    if (ours.kind != theirs.kind) return std::string("kind ") + ours.kind + " vs " + theirs.kind;
    switch (ours.kind) {
        case 'N': {
            // The difference is measured against the larger of the two numbers: 100 and
            // 100.00000005 differ by 5e-10 of it and agree. The tiny floor keeps two zeros from
            // being divided by zero.
            const double scale = std::max({1e-300, std::fabs(ours.num), std::fabs(theirs.num)});
            return std::fabs(ours.num - theirs.num) / scale <= 1e-9 ? "" : "number value";
        }
        case 'B':
            return ours.num == theirs.num ? "" : "boolean value";
        case 'S':
        case 'M':
            return ours.bytes == theirs.bytes ? "" : (ours.kind == 'S' ? "string bytes" : "name bytes");
        case 'A':
        case 'D': {
            const std::vector<Val>& items = theirs.items;
            if (ours.items.size() != items.size())
                return ours.kind == 'A' ? "array length" : "dictionary size";
            for (size_t i = 0; i < items.size(); ++i) {
                // Dictionary keys are compared here as ordinary items, so a key present on one
                // side only shows up as differing name bytes when the sizes are equal.
                const std::string d = Differ(ours.items[i], items[i], inImage);
                if (!d.empty()) return "array item: " + d;
            }
            return "";
        }
        default:
            // Nulls carry no value, so the same kind is enough.
            return "";
    }
}

// Returns the first difference only, since after one extra or missing operator all later positions
// would be shifted.
std::string Differ(const std::vector<zorva::PsrOp>& ours, const Listing& theirs) {
    if (!theirs.refused.empty()) return "pikepdf refused: " + theirs.refused;
    // The shared part is compared before the lengths, so the message can name the operator where
    // the two part ways instead of giving just two counts.
    const size_t n = std::min(ours.size(), theirs.program.size());
    for (size_t i = 0; i < n; ++i) {
        const zorva::PsrOp& o = ours[i];
        const Instr& t = theirs.program[i];
        const std::string at = "operator " + std::to_string(i) + " ";
        if ((o.op == "INLINE_IMAGE") != t.image || (!t.image && o.op != t.op))
            return at + "is " + o.op + " here, " + (t.image ? "an inline image" : t.op) + " in pikepdf";
        const std::vector<Val>& operands = t.operands;
        if (o.operands.size() != operands.size())
            return at + o.op + ": " + std::to_string(o.operands.size()) + " operands here, " +
                   std::to_string(operands.size()) + " in pikepdf";
        for (size_t k = 0; k < operands.size(); ++k) {
            const std::string d = Differ(FromOurs(o.operands[k]), operands[k], t.image);
            if (!d.empty()) return at + o.op + " operand " + std::to_string(k) + ": " + d;
        }
        if (t.image) {
            // qpdf keeps the white space before EI in the data; we drop one byte.
            std::string data = t.data;
            // Takes off one byte at most: data ending in a blank and a newline keeps the blank.
            if (!data.empty() && IsImageSpace(data.back())) data.pop_back();
            if (o.inlineData != data) return at + "inline image data";
        }
    }
    if (ours.size() != theirs.program.size())
        return std::to_string(ours.size()) + " operators here, " + std::to_string(theirs.program.size()) +
               " in pikepdf";
    return "";
}

struct Page {
    std::string file;
    int page = 0;
    // Also the key of this page's listing, because the script repeats the path on its "F" line.
    std::string contentPath;
    std::string content;
};

TEST(PsrCorpus, ProgramsMatchAnIndependentTokenizer) {
    ZORVA_NEED_CORPUS();
    const std::filesystem::path root = CorpusDir();
    if (testsupport::RunTool({"/usr/bin/python3", "-c", "import pikepdf"}).status != 0)
        GTEST_SKIP() << "pikepdf is not installed for /usr/bin/python3";

    testsupport::TempDir tmp;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string ext = entry.path().extension().string();
        // tolower is undefined for negative values other than EOF, which a plain char can hold for
        // bytes above 127. Lowering the letters lets ".PDF" count too.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The size comes last so that it is asked only of regular files, not of directories.
        if (entry.is_regular_file() && ext == ".pdf" && entry.file_size() <= (5u << 20))
            files.push_back(entry.path());
    }
    // Directory iteration has no fixed order; sorting keeps page numbering and report the same
    // from run to run.
    std::sort(files.begin(), files.end());

    std::vector<Page> pages;
    std::string list;
    for (const auto& path : files) {
        if (!testsupport::QpdfCheckClean(path.string())) continue;
        zorva::PdfSourceDoc doc(zorva::NewFileStream(path.string(), 0), "", false);
        if (!doc.usable) continue;
        const int32_t count = std::min<int32_t>(doc.PageCount(), 3);
        for (int32_t i = 0; i < count; ++i) {
            Page p;
            p.file = std::filesystem::relative(path, root).generic_string();
            p.page = i + 1;
            // A page that can't be decoded is left out before it takes a number, so the files
            // written stay numbered like the entries of pages.
            if (!doc.GetPageContentDecoded(i, p.content)) continue;
            p.contentPath = tmp.Path("c" + std::to_string(pages.size()) + ".bin");
            testsupport::WriteFile(p.contentPath, p.content);
            list += p.contentPath + "\n";
            pages.push_back(std::move(p));
        }
    }
    // Keeps the test from passing when hardly anything was compared.
    ASSERT_GT(pages.size(), 100u) << "the corpus should give many pages";
    testsupport::WriteFile(tmp.Path("list.txt"), list);
    testsupport::WriteFile(tmp.Path("dump.py"), kDumpScript);
    // One run of the script covers all pages. Content that pikepdf refuses gives an "X" line and
    // the script goes on, so a status other than 0 means that the script itself failed.
    const testsupport::ToolResult dump =
        testsupport::RunTool({"/usr/bin/python3", tmp.Path("dump.py"), tmp.Path("list.txt")});
    ASSERT_EQ(dump.status, 0) << dump.output.substr(0, 2000);
    const std::map<std::string, Listing> listings = ReadListings(dump.output);

    std::string unexplained;
    int differing = 0;
    size_t operators = 0, images = 0;
    for (const Page& p : pages) {
        const auto it = listings.find(p.contentPath);
        // A page without a listing ends the test, as the iterator is used below.
        ASSERT_NE(it, listings.end()) << p.file;
        zorva::PsrContentParser parser(p.content);
        const std::vector<zorva::PsrOp> program = parser.Parse();
        operators += program.size();
        for (const auto& op : program) images += op.op == "INLINE_IMAGE";
        const std::string d = Differ(program, it->second);
        if (d.empty()) continue;
        ++differing;
        const std::string line = p.file + " page " + std::to_string(p.page) + ": " + d + "\n";
        std::cout << line;
        // Differences are gathered over all pages and fail the test once at the end, so one run
        // shows the full list.
        unexplained += line;
    }
    std::cout << pages.size() << " pages compared (" << operators << " operators, " << images
              << " inline images), " << differing << " differ\n";
    EXPECT_TRUE(unexplained.empty()) << unexplained;
}

}  // namespace
