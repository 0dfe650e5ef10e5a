// The barcode record and exports: defaults, refusals with their reasons,
// colours left alone, the W text rule, barcode-field texts, and arbitrary
// data for every type code.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "drawing/barcode_support.h"
#include "support/oracle.h"
#include "zorva.h"

using namespace testsupport;

namespace {

template <class T>
void Put(std::array<uint8_t, 112>& bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The record's defaults as its layout lists them, built byte by byte.
std::array<uint8_t, 112> ExpectedDefaults() {
    std::array<uint8_t, 112> b{};
    Put<uint32_t>(b, 0, 112);
    Put<int32_t>(b, 8, -15);
    Put<float>(b, 28, 4.0f);
    Put<float>(b, 40, 0.7f);
    Put<int32_t>(b, 44, -1);
    Put<float>(b, 72, 1.0f);
    Put<int32_t>(b, 76, -1);
    Put<int32_t>(b, 84, 50);
    return b;
}

}  // namespace

TEST(BarcodeRecord, InitWritesTheDefaultsWithinTheGivenSizeOnly) {
    const std::array<uint8_t, 112> expected = ExpectedDefaults();
    struct Case {
        uint32_t size;
        int32_t result;
    } cases[] = {{112, -1}, {100, -1}, {30, -1}, {1, -1}, {0, 0}, {113, 0}};
    for (const Case& c : cases) {
        std::array<uint8_t, 112> bytes;
        bytes.fill(0xAB);
        std::memcpy(bytes.data(), &c.size, 4);
        EXPECT_EQ(pdfInitBarcode2(reinterpret_cast<ZorvaBarcodeParams*>(bytes.data())), c.result) << c.size;
        for (size_t i = 4; i < bytes.size(); ++i) {
            // Within the size: the defaults, except a value that would
            // reach past it; beyond the size: untouched.
            uint8_t want = 0xAB;
            if (c.result == -1 && i < c.size) {
                want = expected[i];
                const size_t start = i / 4 * 4;
                if (start + 4 > c.size) want = 0;
            }
            ASSERT_EQ(bytes[i], want) << "size " << c.size << " byte " << i;
        }
        uint32_t size = 0;
        std::memcpy(&size, bytes.data(), 4);
        EXPECT_EQ(size, c.size);
    }
    EXPECT_EQ(pdfInitBarcode2(nullptr), 0);
}

TEST(BarcodeRecord, RefusalsSayWhyAndWriteNothing) {
    void* pdf = NewDocWithPage();
    ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 10), 0);
    ZorvaBarcodeParams good{};
    good.structSize = 112;
    ASSERT_EQ(pdfInitBarcode2(&good), -1);
    good.barcodeType = 20;
    good.data = "ABC";
    ZorvaBarcodeParams small{};
    small.structSize = 100;
    ASSERT_EQ(pdfInitBarcode2(&small), -1);
    small.barcodeType = 20;
    small.data = "ABC";
    ZorvaBarcodeParams noData = good;
    noData.data = nullptr;
    const std::string stacked81(81, 'A');
    const std::string before = PageContent(pdf);

    struct Case {
        const char* what;
        int32_t type;
        const char* data;
        const ZorvaBarcodeParams* record;
        double width;
        const char* message;
    } cases[] = {
        {"no record", 0, nullptr, nullptr, 200, "InsertBarcode: The barcode record is missing!"},
        {"record of 100 bytes", 0, nullptr, &small, 200, "InsertBarcode: The barcode record must be 112 bytes!"},
        {"no data", 0, nullptr, &noData, 200, "InsertBarcode: The barcode data is missing!"},
        {"width not finite", 0, nullptr, &good, INFINITY, "InsertBarcode: Invalid value!"},
        {"width beyond 1e8", 0, nullptr, &good, 2e8, "InsertBarcode: Invalid value!"},
        {"type 0", 0, "123", nullptr, 200, "InsertBarcodeStr: unknown barcode type 0"},
        {"type 5", 5, "123", nullptr, 200, "InsertBarcodeStr: unknown barcode type 5"},
        {"type 200", 200, "123", nullptr, 200, "InsertBarcodeStr: unknown barcode type 200"},
        {"EAN-13 of 13 digits", 13, "4006381333931", nullptr, 200,
         "InsertBarcodeStr: the data cannot be encoded as EAN-13"},
        {"Code 39 with #", 8, "A#B", nullptr, 200, "InsertBarcodeStr: the data cannot be encoded as Code 39"},
        {"Code 128 with a tab", 20, "A\tB", nullptr, 200, "InsertBarcodeStr: the data cannot be encoded as Code 128"},
        {"stacked Code 128 beyond 16 rows", 23, stacked81.c_str(), nullptr, 200,
         "InsertBarcodeStr: the data cannot be encoded as stacked Code 128"},
        {"UPC-E of 8 digits", 37, "01234567", nullptr, 200, "InsertBarcodeStr: the data cannot be encoded as UPC-E"},
        {"empty KIX", 90, "", nullptr, 200, "InsertBarcodeStr: the data cannot be encoded as KIX"},
        {"composite with letters", 130, "1234", nullptr, 200,
         "InsertBarcodeStr: the data cannot be encoded as EAN"},
        {"null data", 20, nullptr, nullptr, 200, "InsertBarcodeStr: The barcode data is missing!"},
    };
    for (const Case& c : cases) {
        int32_t r;
        if (c.record || std::strncmp(c.message, "InsertBarcode:", 14) == 0)
            r = pdfInsertBarcode(pdf, 0, 0, c.record, 10, 10, c.width, 100);
        else
            r = pdfInsertBarcodeStrA(pdf, 0, 0, c.type, c.data, 0, 10, 10, c.width, 100);
        EXPECT_EQ(r, -1) << c.what;
        EXPECT_EQ(ErrorOf(pdf), c.message) << c.what;
    }
    EXPECT_EQ(PageContent(pdf), before);
    // The same record draws once the size is right.
    EXPECT_EQ(pdfInsertBarcode(pdf, 0, 0, &good, 10, 10, 200, 100), 0) << ErrorOf(pdf);
    EXPECT_NE(PageContent(pdf), before);
    // Without an open page.
    ASSERT_TRUE(pdfEndPage(pdf));
    EXPECT_EQ(pdfInsertBarcode(pdf, 0, 0, &good, 10, 10, 200, 100), -1);
    EXPECT_EQ(ErrorOf(pdf), "InsertBarcode: No open page!");
    pdfDeletePDF(pdf);
    // A handle that is no document.
    EXPECT_EQ(pdfInsertBarcode(&good, 0, 0, &good, 10, 10, 200, 100), -1);
    EXPECT_EQ(pdfInsertBarcodeStrA(nullptr, 0, 0, 20, "A", 0, 10, 10, 200, 100), -1);
}

// A composite code reads its second text; letters there refuse it, while
// the record's own data is not looked at.
TEST(BarcodeRecord, CompositeCodesDrawTheirSecondText) {
    void* pdf = NewDocWithPage();
    ZorvaBarcodeParams rec{};
    rec.structSize = 112;
    ASSERT_EQ(pdfInitBarcode2(&rec), -1);
    rec.barcodeType = 130;
    rec.data = "not digits at all";
    rec.text2 = "1234567";
    EXPECT_EQ(pdfInsertBarcode(pdf, 0, 0, &rec, 10, 10, 200, 100), 0) << ErrorOf(pdf);
    rec.text2 = "123456789";
    EXPECT_EQ(pdfInsertBarcode(pdf, 0, 0, &rec, 10, 10, 200, 100), -1);
    rec.text2 = nullptr;
    EXPECT_EQ(pdfInsertBarcode(pdf, 0, 0, &rec, 10, 10, 200, 100), -1);
    pdfDeletePDF(pdf);
}

// The host's colours hold after a barcode, and the bars and modules are
// black even when the fill colour space is DeviceCMYK with no ink set; a
// two-dimensional symbol's white square covers its quiet zone.
TEST(BarcodeColour, BlackBarsAndModulesAndTheFillColourIsLeftAlone) {
    if (RunTool({"pdftoppm", "-v"}).status != 0) GTEST_SKIP();
    TempDir dir;
    const std::string path = dir.Path("cmyk.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_TRUE(pdfCreateNewPDFA(pdf, path.c_str()));
    constexpr int kWidth = 420, kHeight = 200;
    pdfSetPageWidth(pdf, kWidth);
    pdfSetPageHeight(pdf, kHeight);
    ASSERT_TRUE(pdfAppend(pdf));
    // A grey right part, so the QR symbol's white square shows.
    pdfSetFillColor(pdf, 0x808080);
    ASSERT_TRUE(pdfRectangle(pdf, 0, 270, 0, 150, 200));
    pdfSetFillColorSpace(pdf, ZORVA_CS_DEVICE_CMYK);
    pdfSetFillColor(pdf, 0);  // no ink
    ASSERT_EQ(pdfInsertBarcodeStrA(pdf, 0, 0, 8, "1", 0, 50, 50, 200, 100), 0) << ErrorOf(pdf);
    // QR version 1 with modules of 5 from (290, 45) to (395, 150).
    ZorvaBarcodeParams qr{};
    qr.structSize = sizeof qr;
    ASSERT_EQ(pdfInitBarcode2(&qr), -1);
    qr.barcodeType = 58;
    qr.data = "HELLO";
    qr.option1 = 1;
    qr.option2 = 1;
    ASSERT_EQ(pdfInsertBarcode(pdf, 0, 1, &qr, 290, 45, 105, 105), 0) << ErrorOf(pdf);
    // A square after the barcodes takes the host's colour: red in CMYK.
    pdfSetFillColor(pdf, 0x00FFFF00);
    ASSERT_TRUE(pdfRectangle(pdf, 0, 10, 10, 20, 20));
    ASSERT_TRUE(pdfEndPage(pdf));
    ASSERT_TRUE(pdfCloseFile(pdf));
    pdfDeletePDF(pdf);
    ASSERT_EQ(RunTool({"pdftoppm", "-r", "72", "-singlefile", path, dir.Path("p")}).status, 0);
    Picture pic;
    ASSERT_TRUE(ReadPpm(ReadFile(dir.Path("p.ppm")), pic));
    ASSERT_EQ(pic.width, kWidth);
    auto at = [&](int x, int yUp) {
        const size_t i = (static_cast<size_t>(kHeight - 1 - yUp) * kWidth + static_cast<size_t>(x)) * 3;
        return std::array<int, 3>{pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]};
    };
    auto sum = [&](int x, int yUp) {
        const auto p = at(x, yUp);
        return p[0] + p[1] + p[2];
    };
    // Code 39 of "1" is 47 modules (three characters of 15 and two gaps)
    // of 4 units: from 56 to 244. The start character opens with a narrow
    // bar (56..60) and a wide space (60..72).
    EXPECT_LT(sum(58, 100), 60);
    EXPECT_GT(sum(66, 100), 700);
    // The QR finder's corner module is black, its light ring white, the
    // page beside the symbol grey.
    EXPECT_LT(sum(292, 147), 60);
    EXPECT_GT(sum(297, 142), 700);
    EXPECT_LT(sum(280, 100), 600);
    const auto square = at(20, 20);
    EXPECT_GT(square[0], 200);
    EXPECT_LT(square[1], 80);
}

// The W form encodes its data as UTF-8 before the encoder sees it.
TEST(BarcodeRecord, WideDataReachesTheEncoderAsUtf8) {
    struct Case {
        std::vector<uint16_t> wide;
        const char* bytes;
    } cases[] = {
        {{0x00E9, 0}, "\xC3\xA9"},
        {{0xDC00, 0}, "\xEF\xBF\xBD"},
        {{0xD83D, 0xDE00, 0}, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        void* a = NewDocWithPage();
        void* w = NewDocWithPage();
        // The Telepen-like pattern takes any byte and shows it.
        EXPECT_EQ(pdfInsertBarcodeStrA(a, 0, 0, 32, c.bytes, 0, 10, 10, 300, 100), 0) << ErrorOf(a);
        EXPECT_EQ(pdfInsertBarcodeStrW(w, 0, 0, 32, c.wide.data(), 0, 10, 10, 300, 100), 0) << ErrorOf(w);
        EXPECT_EQ(PageContent(a), PageContent(w));
        EXPECT_FALSE(PageContent(a).empty());
        pdfDeletePDF(a);
        pdfDeletePDF(w);
    }
}

TEST(BarcodeField, DataTextsComeBackPerDocument) {
    auto makeField = [](void* pdf, const char* name, const char* caption) {
        ZorvaBarcodeField rec{};
        rec.structSize = sizeof rec;
        rec.captionA = caption;
        return static_cast<uint32_t>(pdfCreateBarcodeField(pdf, name, 0, &rec, 50, 50, 200, 80));
    };
    auto descriptorOf = [](void* pdf, uint32_t field, void** parent = nullptr) {
        ZorvaFieldEx ex{};
        ex.structSize = sizeof ex;
        EXPECT_EQ(pdfGetFieldEx(pdf, field, &ex), -1);
        if (parent) *parent = ex.parent;
        return ex.barcode;
    };
    void* one = NewDocWithPage();
    void* two = NewDocWithPage();
    const uint32_t euro = makeField(one, "price", "\x80 12");
    const uint32_t plain = makeField(two, "code", "ABC-123");
    const uint32_t empty = makeField(two, "blank", "");
    const int32_t textField = pdfCreateTextField(two, "text", -1, 0, 0, 50, 200, 200, 20);
    ASSERT_GE(textField, 0) << ErrorOf(two);
    const uint32_t text = static_cast<uint32_t>(textField);

    ZorvaBarcodeFieldInfo a{}, b{}, c{};
    ASSERT_EQ(pdfGetBarcodeDict(descriptorOf(one, euro), &a), -1);
    ASSERT_EQ(pdfGetBarcodeDict(descriptorOf(two, plain), &b), -1);
    EXPECT_EQ(a.structSize, 72u);
    ASSERT_NE(a.dataA, nullptr);
    EXPECT_STREQ(a.dataA, "\x80 12");
    const std::u16string euroW(reinterpret_cast<const char16_t*>(a.dataW));
    EXPECT_EQ(euroW, u"\u20AC 12");
    // The first document's text survives a query on the second.
    EXPECT_STREQ(b.dataA, "ABC-123");
    EXPECT_STREQ(a.dataA, "\x80 12");

    c.structSize = 999;
    c.dataA = "stale";
    EXPECT_EQ(pdfGetBarcodeDict(descriptorOf(two, empty), &c), -1);
    EXPECT_EQ(c.structSize, 72u);
    EXPECT_EQ(c.dataA, nullptr);
    EXPECT_EQ(c.dataW, nullptr);

    void* textParent = nullptr;
    EXPECT_EQ(descriptorOf(two, text, &textParent), nullptr);
    ASSERT_NE(textParent, nullptr);
    EXPECT_EQ(pdfGetBarcodeDict(textParent, &c), 0);
    EXPECT_EQ(pdfGetBarcodeDict(descriptorOf(two, plain), nullptr), 0);
    EXPECT_EQ(pdfGetBarcodeDict(nullptr, &c), 0);
    EXPECT_EQ(pdfGetBarcodeDict(one, &c), 0);
    pdfDeletePDF(one);
    pdfDeletePDF(two);
}

// Any bytes as data, for every type code from 0 to 150, in both coordinate
// systems: an answer and a reason, never a crash.
TEST(BarcodeRecord, ArbitraryDataForEveryTypeCode) {
    void* pdf = NewDocWithPage();
    ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 8), 0);
    std::mt19937 random(20261217);
    for (int32_t type = 0; type <= 150; ++type) {
        for (int round = 0; round < 12; ++round) {
            std::string data;
            const size_t length = random() % (round < 6 ? 12 : 300);
            for (size_t i = 0; i < length; ++i) {
                // Half the rounds in digits, where most codes accept data.
                const int v = round % 2 ? static_cast<int>('0' + random() % 10) : static_cast<int>(1 + random() % 255);
                data += static_cast<char>(v);
            }
            pdfSetPageCoords(pdf, round % 3 == 0 ? 1 : 0);
            const int32_t r = pdfInsertBarcodeStrA(pdf, 0, 0, type, data.c_str(), 0, 20, 20, 400, 120);
            ASSERT_TRUE(r == 0 || r == -1);
            if (r == -1) {
                EXPECT_FALSE(ErrorOf(pdf).empty());
            }
        }
    }
    pdfSetPageCoords(pdf, 0);
    ASSERT_TRUE(pdfEndPage(pdf));
    pdfDeletePDF(pdf);
}
