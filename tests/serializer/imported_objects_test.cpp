// What the writer makes of the imported-object pool: equal large streams
// written once, every reference renumbered, objects nothing uses written as
// null, and every cross-reference number backed by an object. Judged with
// qpdf and pdftoppm.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "serializer/doc_serializer.h"
#include "serializer/imported_fixture.h"

namespace {

using namespace importedfixture;
using zorva::IPdfObj;
using zorva::IPtr;

// Every number below the trailer's /Size names an object of the file: none
// is free and none dangles.
void ExpectEveryNumberHasAnObject(const std::string& path) {
    const testsupport::ToolResult r = testsupport::RunTool({"qpdf", "--show-xref", path});
    ASSERT_EQ(r.status, 0) << r.output;
    std::set<int> listed;
    std::smatch m;
    const std::regex line(R"((\d+)/0: (uncompressed|compressed))");
    for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), line); it != std::sregex_iterator(); ++it)
        listed.insert(std::stoi((*it)[1]));
    const std::string trailer = testsupport::QpdfJsonObject(path, "trailer");
    ASSERT_TRUE(std::regex_search(trailer, m, std::regex(R"("/Size":\s*(\d+))"))) << trailer;
    const int size = std::stoi(m[1]);
    for (int n = 1; n < size; ++n) EXPECT_TRUE(listed.count(n)) << "object " << n << " has no entry";
}

struct SharingCase {
    const char* name;
    IPtr<IPdfObj> (*first)();
    IPtr<IPdfObj> (*second)();  // null: both pages use the first entry
    int images;                 // image objects in the saved file
};

TEST(ImportedObjects, EqualLargeStreamsAreWrittenOnce) {
    const SharingCase cases[] = {
        {"one entry on two pages", [] { return IPtr<IPdfObj>(GrayImage(30, 20, 0)); }, nullptr, 1},
        {"two equal 600-byte entries", [] { return IPtr<IPdfObj>(GrayImage(30, 20, 0)); },
         [] { return IPtr<IPdfObj>(GrayImage(30, 20, 0)); }, 1},
        {"two equal 400-byte entries", [] { return IPtr<IPdfObj>(GrayImage(20, 20, 0)); },
         [] { return IPtr<IPdfObj>(GrayImage(20, 20, 0)); }, 2},
        {"equal bytes, other dictionary", [] { return IPtr<IPdfObj>(GrayImage(30, 20, 0)); },
         [] {
             IPtr<zorva::IPdfStreamObj> s = GrayImage(30, 20, 0);
             s->Put("Interpolate", zorva::PdfBool(true));
             return IPtr<IPdfObj>(s);
         },
         2},
        {"equal size, other bytes", [] { return IPtr<IPdfObj>(GrayImage(30, 20, 0)); },
         [] { return IPtr<IPdfObj>(GrayImage(30, 20, 10)); }, 2},
    };
    for (const SharingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImportedDoc d;
        const uint32_t a = d.Pool(c.first());
        const uint32_t b = c.second ? d.Pool(c.second()) : a;
        for (uint32_t image : {a, b}) {
            const uint32_t res = d.Pool(Dict({{"XObject", Dict({{"Im1", Ref(image)}})}}));
            d.ImportedPage(res, ShowXObject("Im1", 100, 100));
            pdfEndPage(d.pdf);
        }
        d.Save();
        EXPECT_EQ(CountOf(QdfText(d.path), "/Subtype /Image"), c.images);
        for (int page : {1, 2}) EXPECT_TRUE(IsBlack(PixelAt(d.path, page, 150, 150))) << "page " << page;
        ExpectEveryNumberHasAnObject(d.path);
    }
}

TEST(ImportedObjects, StreamMergedIntoOneOfADeletedPageStaysShown) {
    // Classic, and packed into object streams with compression.
    for (int32_t level : {0, 6}) {
        SCOPED_TRACE(level);
        ImportedDoc d(level);
        for (int i = 0; i < 2; ++i) {
            const uint32_t image = d.Pool(GrayImage(30, 20, 0));
            d.ImportedPage(d.Pool(Dict({{"XObject", Dict({{"Im1", Ref(image)}})}})), ShowXObject("Im1", 100, 100));
            pdfEndPage(d.pdf);
        }
        // The first page held the stream the second one's equal stream is merged into.
        ASSERT_EQ(pdfDeletePage(d.pdf, 1), 1);
        d.Save();
        EXPECT_EQ(CountOf(QdfText(d.path), "/Subtype /Image"), 1);
        EXPECT_TRUE(IsBlack(PixelAt(d.path, 1, 150, 150)));
        ExpectEveryNumberHasAnObject(d.path);
    }
}

TEST(ImportedObjects, UnusedEntriesAndStrayReferencesBecomeNull) {
    ImportedDoc d;
    // Pool: an image whose /Length is held by another entry, an entry nothing
    // uses, an empty entry, and resources with references to 0 and beyond
    // the pool.
    IPtr<zorva::IPdfStreamObj> image = GrayImage(30, 20, 0);
    const uint32_t length = d.Pool(zorva::PdfInt(5));  // wrong on purpose: the copy measures its data
    image->Put("Length", Ref(length));
    const uint32_t imageNum = d.Pool(image);
    const uint32_t unused = d.Pool(Dict({{"Marker", zorva::PdfLitStr("left behind")}}));
    d.Doc().Part<zorva::ImportedObjects>().AllocObjNum();
    IPtr<zorva::IPdfArray> stray = zorva::PdfArray();
    stray->Add(Ref(0));
    stray->Add(Ref(1000));
    stray->Add(Ref(imageNum));
    const uint32_t res = d.Pool(Dict({{"XObject", Dict({{"Im1", Ref(imageNum)}})}, {"Stray", stray}}));
    d.ImportedPage(res, ShowXObject("Im1", 100, 100));
    d.Save();

    EXPECT_TRUE(IsBlack(PixelAt(d.path, 1, 150, 150)));
    const std::string plain = QdfText(d.path);
    // Every object of the file, referred to or not.
    const testsupport::ToolResult all = testsupport::RunTool({"qpdf", "--json=2", "--json-key=qpdf", d.path});
    ASSERT_EQ(all.status, 0) << all.output;
    EXPECT_EQ(all.output.find("left behind"), std::string::npos);
    // [0 R, 1000 R, image] comes out as [null null <image>].
    EXPECT_TRUE(std::regex_search(plain, std::regex(R"(/Stray \[\s*null\s+null\s+\d+ 0 R\s*\])"))) << plain;
    ExpectEveryNumberHasAnObject(d.path);
    (void)unused;
}

// The remapping itself: which number a copied reference gets, and what becomes null.
TEST(ImportedObjects, RemapRenumbersPoolReferencesAndNullsTheRest) {
    const std::vector<uint32_t> nums{40, 41, 42};
    struct Case {
        uint32_t pooled;
        const char* expected;  // the copy's PDF text
    };
    const Case cases[] = {{0, "null"}, {1, "40 0 R"}, {3, "42 0 R"}, {4, "null"}, {1000, "null"}};
    for (const Case& c : cases) {
        IPtr<zorva::IPdfArray> array = zorva::PdfArray();
        array->Add(zorva::PdfRef(c.pooled, 7));
        std::string text;
        zorva::RemapImportedRefs(array, nums)->WritePdf(zorva::NewAppendStream(text));
        EXPECT_EQ(text, std::string("[") + c.expected + "]") << "pool number " << c.pooled;
    }
    // A stream copy gets its own /Length and keeps the data.
    IPtr<zorva::IPdfStreamObj> s = zorva::PdfStreamObj();
    s->Put("Filter", zorva::PdfNameObj("FlateDecode"));
    s->SetData("abcdef", 6);
    s->Put("Length", zorva::PdfRef(2, 0));
    IPtr<IPdfObj> copy = zorva::RemapImportedRefs(s, nums);
    auto* stream = dynamic_cast<zorva::IPdfStreamObj*>(copy.get());
    ASSERT_NE(stream, nullptr);
    EXPECT_NE(stream, s.get());
    EXPECT_EQ(zorva::PdfGetInt(stream->Get("Length"), -1), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->DataPtr()), stream->DataSize()), "abcdef");
    EXPECT_EQ(zorva::PdfGetName(stream->Get("Filter")), "FlateDecode");
}

// Objects that differ must never share a signature, in the four places where
// a plain reading of the signature rules would let them.
TEST(ImportedObjects, SignaturesKeepDifferentObjectsApart) {
    auto array = [](std::initializer_list<IPtr<IPdfObj>> items) {
        IPtr<zorva::IPdfArray> a = zorva::PdfArray();
        for (const auto& item : items) a->Add(item);
        return IPtr<IPdfObj>(a);
    };
    auto nested = [&](int depth, int64_t leaf) {
        IPtr<IPdfObj> obj = zorva::PdfInt(leaf);
        for (int i = 0; i < depth; ++i) obj = array({obj});
        return obj;
    };
    struct Pair {
        const char* name;
        IPtr<IPdfObj> a, b;
    };
    const Pair pairs[] = {
        {"true and false", zorva::PdfBool(true), zorva::PdfBool(false)},
        {"false and null", zorva::PdfBool(false), zorva::PdfNull()},
        {"null and the name null", zorva::PdfNull(), zorva::PdfNameObj("null")},
        {"[1 23] and [12 3]", array({zorva::PdfInt(1), zorva::PdfInt(23)}),
         array({zorva::PdfInt(12), zorva::PdfInt(3)})},
        {"two strings and one holding their text",
         array({zorva::PdfLitStr("a"), zorva::PdfLitStr("b")}), array({zorva::PdfLitStr("a)(b")})},
        {"a name holding a slash", zorva::PdfNameObj("a/b"), array({zorva::PdfNameObj("a"), zorva::PdfNameObj("b")})},
    };
    for (const Pair& p : pairs) {
        std::string a, b;
        EXPECT_TRUE(zorva::PdfObjSig(p.a, a, 0)) << p.name;
        EXPECT_TRUE(zorva::PdfObjSig(p.b, b, 0)) << p.name;
        EXPECT_NE(a, b) << p.name;
    }
    // Below eight levels objects are not compared: such a signature cannot
    // vouch for equality.
    std::string deepA, deepB;
    EXPECT_FALSE(zorva::PdfObjSig(nested(12, 1), deepA, 0));
    EXPECT_FALSE(zorva::PdfObjSig(nested(12, 2), deepB, 0));
    std::string shallow;
    EXPECT_TRUE(zorva::PdfObjSig(nested(8, 1), shallow, 0));
}

TEST(ImportedObjects, StreamsWhoseDictionariesDifferOnlyDeepAreBothWritten) {
    ImportedDoc d;
    for (int64_t leaf : {1, 2}) {
        IPtr<zorva::IPdfStreamObj> image = GrayImage(30, 20, 0);
        IPtr<IPdfObj> deep = zorva::PdfInt(leaf);
        for (int i = 0; i < 10; ++i) {
            IPtr<zorva::IPdfArray> a = zorva::PdfArray();
            a->Add(deep);
            deep = a;
        }
        image->Put("Private", deep);
        const uint32_t res = d.Pool(Dict({{"XObject", Dict({{"Im1", Ref(d.Pool(image))}})}}));
        d.ImportedPage(res, ShowXObject("Im1", 100, 100));
        pdfEndPage(d.pdf);
    }
    d.Save();
    EXPECT_EQ(CountOf(QdfText(d.path), "/Subtype /Image"), 2);
}

}  // namespace
