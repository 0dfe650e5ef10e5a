// LZW-compressed XObjects of imported pages re-encoded with Flate: the
// decoded bytes must not change (qpdf decodes source and output), forms
// are followed four levels deep and no further, and data that does not
// decode whole is left alone and not counted.

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "foundation/flate.h"
#include "foundation/lzw.h"
#include "reader/stream_decode.h"
#include "save/conformance.h"
#include "support/doc_access.h"
#include "support/imported_pool.h"
#include "support/pdf_fixtures.h"

namespace {

using namespace importedfixture;
using zorva::IPdfArray;
using zorva::IPdfDict;
using zorva::IPdfStreamObj;
using zorva::PdfInt;
using zorva::PdfNameObj;

int32_t Repair(void* pdf) {
    return testsupport::DocOf(pdf).Part<zorva::Conformance>().ReencodeImportedLZWH();
}

// Grey pixels with enough variety that LZW codes grow past 9 bits, where the
// early-change setting matters.
std::string Pixels(int width, int height) {
    std::string out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(static_cast<char>((x * 7 + y * 13 + (x * y) % 11) & 0xFF));
    return out;
}

// The rows of Pixels behind PNG filter bytes, taking turns None, Sub and Up
// (one byte per pixel), as a /Predictor 15 stream carries them.
std::string PngRows(const std::string& pixels, int width) {
    std::string out;
    const size_t w = static_cast<size_t>(width);
    for (size_t row = 0; row * w < pixels.size(); ++row) {
        const uint8_t type = static_cast<uint8_t>(row % 3);
        out.push_back(static_cast<char>(type));
        for (size_t x = 0; x < w; ++x) {
            const uint8_t here = static_cast<uint8_t>(pixels[row * w + x]);
            uint8_t base = 0;
            if (type == 1 && x > 0) base = static_cast<uint8_t>(pixels[row * w + x - 1]);
            if (type == 2 && row > 0) base = static_cast<uint8_t>(pixels[(row - 1) * w + x]);
            out.push_back(static_cast<char>(here - base));
        }
    }
    return out;
}

// Form content of a few kilobytes that also draws the next form, if any.
std::string FormContent(int level, const std::string& next) {
    std::string out = next.empty() ? "" : "q 0.8 0 0 0.8 10 10 cm /" + next + " Do Q\n";
    for (int i = 0; i < 300; ++i)
        out += std::to_string((i * 37 + level) % 200) + " " + std::to_string((i * 53) % 200) + " m " +
               std::to_string((i * 11) % 200) + " " + std::to_string((i * 29 + level) % 200) + " l S\n";
    return out;
}

// Codes packed 9 bits each, first bit highest, as the decoder reads them.
std::string NineBitCodes(const std::vector<int>& codes) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (int code : codes) {
        acc = (acc << 9) | static_cast<uint32_t>(code);
        for (bits += 9; bits >= 8; bits -= 8) out.push_back(static_cast<char>(acc >> (bits - 8)));
        acc &= (1u << bits) - 1;
    }
    if (bits > 0) out.push_back(static_cast<char>(acc << (8 - bits)));
    return out;
}

// A stream of the imported file, its source object number and where the
// output keeps it: the XObject names from the page down.
struct Encoded {
    uint32_t object;
    std::vector<std::string> path;
    std::string plain;       // what qpdf must decode it to
    std::string outFilter;   // the output's /Filter as mutool shows it
    std::string parmsKey;    // a decode parameter that must survive, "" for none
    std::string parmsValue;  // its value
};

// The number of the object the output's XObject dictionary at `at` names.
uint32_t XObjectNumber(const std::string& path, const std::string& at, const std::string& name) {
    const std::string dict = testsupport::MutoolShowCompact(path, at + "/Resources/XObject");
    std::smatch m;
    if (!std::regex_search(dict, m, std::regex("/" + name + R"(\s*(\d+)\s+0\s+R)"))) {
        ADD_FAILURE() << "no /" << name << " in " << at << ": " << dict;
        return 0;
    }
    return static_cast<uint32_t>(std::stoul(m[1]));
}

// One value of the file as mutool shows it, on one line.
std::string Show(const std::string& path, const std::string& what) {
    std::string text = testsupport::MutoolShowCompact(path, what);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string FilteredData(const std::string& path, uint32_t object) {
    const testsupport::ToolResult r = testsupport::RunTool(
        {"qpdf", "--show-object=" + std::to_string(object), "--filtered-stream-data", path});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

// A page drawing an image with a PNG predictor and a chain of six forms, the
// fourth listing an image with /EarlyChange 0. Everything is LZW, the
// parameters given directly, by reference, in arrays or not at all. The page's dictionary is
// level 0, so the sixth form sits at level 5 and stays LZW.
TEST(ImportedLzwRepair, ImportedImagesAndFormsDecodeAsBeforeDownToLevelFour) {
    const int kWidth = 64, kHeight = 48;
    const std::string pixels = Pixels(kWidth, kHeight);
    const std::string rows = PngRows(pixels, kWidth);
    const std::string image = "/Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) +
                              " /Height " + std::to_string(kHeight) +
                              " /ColorSpace /DeviceGray /BitsPerComponent 8 ";
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
        " /Resources << /XObject << /Im0 5 0 R /Fm0 7 0 R >> >> >>",
        testsupport::StreamObj("", "q 64 0 0 48 0 0 cm /Im0 Do Q /Fm0 Do\n"),
        testsupport::StreamObj(image +
                                   "/Filter /LZWDecode /DecodeParms << /Predictor 15 /Colors 1"
                                   " /BitsPerComponent 8 /Columns " +
                                   std::to_string(kWidth) + " >>",
                               zorva::LzwEncode(rows, 1)),
        testsupport::StreamObj(image + "/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>",
                               zorva::LzwEncode(pixels, 0)),
    };
    // Forms 0 to 5 are objects 7 to 12.
    const std::vector<std::string> filters = {
        "/Filter /LZWDecode",
        "/Filter /LZWDecode /DecodeParms 13 0 R",
        "/Filter [/LZWDecode] /DecodeParms [<< /EarlyChange 0 >>]",
        "/Filter [/LZWDecode]",
        "/Filter /LZWDecode /DecodeParms << /EarlyChange 1 >>",
        "/Filter /LZWDecode",
    };
    const std::vector<int> early = {1, 0, 0, 1, 1, 1};
    std::vector<std::string> contents;
    for (int level = 0; level < 6; ++level) {
        const std::string next = level < 5 ? "Fm" + std::to_string(level + 1) : "";
        std::string xobjects = next.empty() ? "" : "/" + next + " " + std::to_string(8 + level) + " 0 R";
        if (level == 3) xobjects += " /Im1 6 0 R";
        contents.push_back(FormContent(level, next));
        bodies.push_back(testsupport::StreamObj(
            "/Type /XObject /Subtype /Form /BBox [0 0 200 200] " + filters[static_cast<size_t>(level)] +
                " /Resources << /XObject << " + xobjects + " >> >>",
            zorva::LzwEncode(contents.back(), early[static_cast<size_t>(level)])));
    }
    bodies.push_back("<< /EarlyChange 0 >>");  // object 13
    const std::vector<std::string> chain = {"Fm0", "Fm1", "Fm2", "Fm3", "Fm4", "Fm5"};
    auto down = [&](size_t levels) {
        return std::vector<std::string>(chain.begin(), chain.begin() + levels);
    };
    std::vector<Encoded> streams = {
        {5, {"Im0"}, pixels, "/FlateDecode", "Predictor", "15"},  // qpdf undoes the predictor
        {7, down(1), contents[0], "/FlateDecode", "", ""},
        {8, down(2), contents[1], "/FlateDecode", "EarlyChange", "0"},
        {9, down(3), contents[2], "[ /FlateDecode ]", "", ""},
        {10, down(4), contents[3], "[ /FlateDecode ]", "", ""},
        {11, down(5), contents[4], "/FlateDecode", "EarlyChange", "1"},
        {6, down(4), pixels, "/FlateDecode", "EarlyChange", "0"},
        {12, down(6), contents[5], "/LZWDecode", "", ""},
    };
    streams[6].path.push_back("Im1");

    testsupport::TempDir dir;
    const std::string source = dir.Path("source.pdf"), out = dir.Path("out.pdf");
    testsupport::WriteFile(source, testsupport::BuildPdf(bodies));
    {
        testsupport::PdfHandle pdf(testsupport::Start::kDocument, out);
        // Lazy pages: the repair materialises them first.
        pdfSetImportFlags2(pdf.h, ZORVA_IMPORT2_PAGE_MODE | ZORVA_IMPORT2_LAZY);
        ASSERT_EQ(pdfOpenImportFileA(pdf.h, source.c_str(), 0, nullptr), 0);
        ASSERT_EQ(pdfImportPDFFile(pdf.h), 1);
        EXPECT_EQ(Repair(pdf.h), 7);
        // Within reach nothing is LZW any more.
        EXPECT_EQ(Repair(pdf.h), 0);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1) << pdfGetErrorMessage(pdf.h);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;

    for (const Encoded& s : streams) {
        SCOPED_TRACE(s.object);
        std::string at = "trailer/Root/Pages/Kids/1";  // mutool counts from 1
        uint32_t n = 0;
        for (const std::string& name : s.path) {
            n = XObjectNumber(out, at, name);
            ASSERT_NE(n, 0u);
            at = std::to_string(n);
        }
        EXPECT_EQ(Show(out, at + "/Filter"), s.outFilter);
        if (!s.parmsKey.empty()) {
            EXPECT_EQ(Show(out, at + "/DecodeParms/" + s.parmsKey), s.parmsValue);
        }
        // Whole streams compared without printing them.
        const std::string decoded = FilteredData(out, n);
        EXPECT_TRUE(decoded == FilteredData(source, s.object)) << decoded.size() << " bytes";
        EXPECT_TRUE(decoded == s.plain) << decoded.size() << " bytes, " << s.plain.size() << " expected";
    }
}

// Restores the reader's decode cap when a case has lowered it.
struct DecodeCap {
    explicit DecodeCap(size_t cap) { zorva::SetReaderDecodeCap(cap); }
    ~DecodeCap() { zorva::SetReaderDecodeCap(0); }
};

IPtr<IPdfArray> Array(std::initializer_list<IPtr<IPdfObj>> items) {
    IPtr<IPdfArray> a = zorva::PdfArray();
    for (const auto& item : items) a->Add(item);
    return a;
}

IPtr<IPdfObj> Name(const char* name) { return PdfNameObj(name); }

// One XObject of an imported page with the given filter, parameters and
// data. Only data that decodes whole, to at least one byte and within the
// reader's cap, is re-encoded and counted; the rest keeps its bytes and
// filter untouched, and the merged content still fails revalidation.
TEST(ImportedLzwRepair, OnlyDataThatDecodesWholeIsReplaced) {
    const std::string text = FormContent(0, "");
    const std::string zeros(100000, '\0');
    const std::string encoded = zorva::LzwEncode(text, 1);
    struct Case {
        const char* what;
        IPtr<IPdfObj> filter, parms;
        std::string data;
        size_t cap;         // the reader's cap, 0 for its default
        std::string plain;  // decoded data; empty when the stream must stay as it is
        const char* parmsKey = "DecodeParms";
    };
    const IPtr<IPdfObj> early0 = Dict({{"EarlyChange", PdfInt(0)}});
    const std::vector<Case> cases = {
        {"whole", Name("LZWDecode"), nullptr, encoded, 0, text},
        {"one-element array", Array({Name("LZWDecode")}), Array({early0}), zorva::LzwEncode(text, 0), 0,
         text},
        {"filter by reference", Ref(1), nullptr, encoded, 0, text},
        {"parameters under the short key", Name("LZWDecode"), early0, zorva::LzwEncode(text, 0), 0, text,
         "DP"},
        {"the long key wins", Name("LZWDecode"), Dict({{"Predictor", PdfInt(1)}}), encoded, 0, text},
        {"truncated", Name("LZWDecode"), nullptr, encoded.substr(0, encoded.size() / 2), 0, ""},
        {"end code missing", Name("LZWDecode"), nullptr, NineBitCodes({256, 'A', 'B'}), 0, ""},
        {"code not yet defined", Name("LZWDecode"), nullptr, NineBitCodes({256, 'A', 300, 257}), 0, ""},
        {"new code right after clear", Name("LZWDecode"), nullptr, NineBitCodes({256, 258, 257}), 0, ""},
        {"beyond the cap", Name("LZWDecode"), nullptr, zorva::LzwEncode(zeros, 1), 4096, ""},
        {"within a lowered cap", Name("LZWDecode"), nullptr, zorva::LzwEncode(zeros, 1), zeros.size(), zeros},
        {"empty stream", Name("LZWDecode"), nullptr, "", 0, ""},
        {"decodes to nothing", Name("LZWDecode"), nullptr, zorva::LzwEncode("", 1), 0, ""},
        {"early change not 0 or 1", Name("LZWDecode"), Dict({{"EarlyChange", PdfInt(2)}}), encoded, 0, ""},
        {"LZW behind another filter", Array({Name("FlateDecode"), Name("LZWDecode")}), nullptr,
         zorva::FlateCompress(encoded, 6), 0, ""},
        {"LZW before another filter", Array({Name("LZWDecode"), Name("ASCIIHexDecode")}), nullptr, encoded, 0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodeCap cap(c.cap);
        ImportedDoc d;
        ASSERT_EQ(d.Pool(Name("LZWDecode")), 1u);  // what the reference case names
        IPtr<IPdfStreamObj> x = zorva::PdfStreamObj();
        x->Put("Type", Name("XObject"));
        x->Put("Subtype", Name("Form"));
        x->Put("BBox", Array({PdfInt(0), PdfInt(0), PdfInt(200), PdfInt(200)}));
        x->Put("Filter", c.filter);
        if (c.parms) x->Put(c.parmsKey, c.parms);
        // Beside /DecodeParms, /DP is not read.
        if (c.parms && std::string(c.parmsKey) == "DecodeParms") x->Put("DP", early0);
        x->SetData(c.data.data(), c.data.size());
        d.ImportedPage(d.Pool(Dict({{"XObject", Dict({{"X", Ref(d.Pool(x))}})}})), "/X Do\n");

        EXPECT_EQ(Repair(d.pdf), c.plain.empty() ? 0 : 1);
        // What stays LZW keeps the merged content from passing.
        EXPECT_EQ(d.Doc().Part<zorva::Conformance>().RevalidateMergedH(2), !c.plain.empty());
        const std::string now(reinterpret_cast<const char*>(x->DataPtr()), x->DataSize());
        if (c.plain.empty()) {
            EXPECT_EQ(x->Get("Filter").get(), c.filter.get());
            EXPECT_EQ(now, c.data);
        } else {
            const auto chain = zorva::DynamicIPtrCast<IPdfArray>(x->Get("Filter"));
            const IPtr<IPdfObj> first = chain ? chain->Items(0) : x->Get("Filter");
            EXPECT_EQ(zorva::PdfGetName(first), "FlateDecode");
            EXPECT_EQ(chain ? chain->Count() : 1, 1);
            EXPECT_EQ(zorva::FlateDecompress(now), c.plain);
        }
        EXPECT_EQ(x->Get(c.parmsKey).get(), c.parms.get());
        pdfEndPage(d.pdf);
    }
}

// Forms that list themselves or each other are walked without end, each
// stream re-encoded once, and a form met first deep down is walked again
// when a shorter path reaches it: its XObjects are within reach that way.
TEST(ImportedLzwRepair, FormGraphsAreWalkedByTheirShortestPath) {
    ImportedDoc d;
    const std::string content = FormContent(1, "");
    auto lzwForm = [&](const IPtr<IPdfDict>& xobjects) {
        IPtr<IPdfStreamObj> f = zorva::PdfStreamObj();
        f->Put("Type", Name("XObject"));
        f->Put("Subtype", Name("Form"));
        f->Put("BBox", Array({PdfInt(0), PdfInt(0), PdfInt(200), PdfInt(200)}));
        f->Put("Filter", Name("LZWDecode"));
        if (xobjects) f->Put("Resources", Dict({{"XObject", xobjects}}));
        const std::string data = zorva::LzwEncode(content, 1);
        f->SetData(data.data(), data.size());
        return f;
    };
    // A form listing itself beside a second one.
    IPtr<IPdfDict> selfList = Dict({});
    const uint32_t self = d.Pool(lzwForm(selfList));
    selfList->Put("Self", Ref(self));
    selfList->Put("Other", Ref(d.Pool(lzwForm(nullptr))));

    // Through Deep, D's dictionary is met first, at level 4: it lists E, and
    // E's dictionary, listing L, is at level 5. Through Short, D's
    // dictionary is at level 2 and E's at 3.
    const uint32_t l = d.Pool(lzwForm(nullptr));
    const uint32_t e = d.Pool(lzwForm(Dict({{"L", Ref(l)}})));
    const uint32_t dForm = d.Pool(lzwForm(Dict({{"E", Ref(e)}})));
    uint32_t deep = dForm;
    for (int i = 0; i < 3; ++i) deep = d.Pool(lzwForm(Dict({{"Next", Ref(deep)}})));
    const uint32_t shortPath = d.Pool(lzwForm(Dict({{"D", Ref(dForm)}})));

    const uint32_t resources =
        d.Pool(Dict({{"XObject", Dict({{"S", Ref(self)}, {"Deep", Ref(deep)}, {"Short", Ref(shortPath)}})}}));
    // Two pages share the resources; the second finds nothing left to do.
    d.ImportedPage(resources, "/S Do\n");
    pdfEndPage(d.pdf);
    d.ImportedPage(resources, "/S Do\n");
    // Self and Other, L, E, D, three links of the deep chain and Short.
    EXPECT_EQ(Repair(d.pdf), 9);
    const zorva::ImportedObjects& pool = d.Doc().Part<zorva::ImportedObjects>();
    for (uint32_t n = 1; n <= pool.PoolSize(); ++n) {
        const auto stream = zorva::DynamicIPtrCast<IPdfStreamObj>(pool.PoolAt(n));
        if (!stream) continue;
        SCOPED_TRACE(n);
        EXPECT_EQ(zorva::PdfGetName(stream->Get("Filter")), "FlateDecode");
        EXPECT_EQ(zorva::FlateDecompress(
                      std::string(reinterpret_cast<const char*>(stream->DataPtr()), stream->DataSize())),
                  content);
    }
    d.Save();
}

}  // namespace
