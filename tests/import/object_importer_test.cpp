// Copying objects of an import file into the document's pool: numbering
// once per importer, cycles, missing objects, streams, long reference
// chains, stream decoding and reading imported resources back.

#include "import/object_importer.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "document/imported_objects.h"
#include "foundation/flate.h"
#include "import/import_state.h"
#include "reader/pdf_fixture.h"
#include "reader/source_doc.h"
#include "support/doc_access.h"
#include "support/hex.h"

namespace {

using namespace zorva;

// Builds the body of a stream object. /Length counts only the data; the newline before endstream
// lies outside it, so data may hold arbitrary bytes, zeros included.
std::string Stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Goes through ints so that a string can hold control bytes such as the row tags of a PNG
// predictor, which are awkward in a literal.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Objects 1 to 3 are a catalog, a page tree and its one page; bodies given
// here are numbered from 4.
std::string SourceWith(const std::vector<std::string>& more, const std::string& page = "") {
    // The references written out in the tests rely on exactly three bodies standing here: more[0]
    // is object 4, more[1] is object 5. A further fixed body would shift them all.
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + page + " >>"};
    bodies.insert(bodies.end(), more.begin(), more.end());
    return fixture::BuildPdf(bodies).bytes;
}

// The accessors look their part up on each call, so after a second Open, Importer() gives the
// importer of the newly opened file while Pool() is still the document's one pool.
class ObjectImporter : public testsupport::WithDoc<testsupport::DocTest> {
protected:
    void SetUp() override {
        testsupport::WithDoc<testsupport::DocTest>::SetUp();
        // The pool first: the import state installs itself on it when made.
        Doc().Part<ImportedObjects>();
    }
    // A failed ASSERT leaves only this helper; the calling test runs on.
    void Open(const std::string& bytes) {
        ASSERT_TRUE(State().OpenImportBufferH(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    ImportState& State() { return Doc().Part<ImportState>(); }
    TPdfObjectImporter& Importer() { return *State().ctx.importer; }
    ImportedObjects& Pool() { return Doc().Part<ImportedObjects>(); }
    IPtr<IPdfDict> PoolDict(uint32_t n) { return DynamicIPtrCast<IPdfDict>(Pool().PoolAt(n)); }
};

// Gives 0 for a null pointer and for a value that is not a reference. Pool numbers start at 1, so
// the tests read 0 as "no reference".
uint32_t RefNum(const IPtr<IPdfObj>& obj) {
    const auto* ref = obj && obj->Kind() == PdfObjKind::Ref ? dynamic_cast<IPdfRefNums*>(obj.get()) : nullptr;
    return ref ? ref->RefObjNum() : 0;
}

// Object 4 names 5 twice and 99, which the file lacks; 5 and 6 name each other. One import of 4
// therefore meets a shared object, a cycle and a missing target.
TEST_F(ObjectImporter, SharedObjectsCopyOnceCyclesEndAndMissingObjectsBecomeNull) {
    Open(SourceWith({"<< /A 5 0 R /B 5 0 R /M 99 0 R >>",  // 4
                     "<< /Next 6 0 R /Name (five) >>",     // 5
                     "<< /Back 5 0 R >>"}));               // 6
    // The result is a number in the pool, not the source's number 4, and everything reachable from
    // 4 has been copied by the time it returns.
    const uint32_t p4 = Importer().ImportRef(4);
    IPtr<IPdfDict> four = PoolDict(p4);
    ASSERT_TRUE(four);
    ASSERT_EQ(four->Count(), 3);
    EXPECT_EQ(four->KeyAt(0) + four->KeyAt(1) + four->KeyAt(2), "ABM");  // key order kept
    const uint32_t p5 = RefNum(four->Get("A"));
    EXPECT_NE(p5, 0u);
    EXPECT_EQ(RefNum(four->Get("B")), p5);
    // The missing object stays referenced, as a pooled null.
    IPtr<IPdfObj> missing = Pool().PoolAt(RefNum(four->Get("M")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->Kind(), PdfObjKind::Null);
    // 7 refers back to 5: the copy points at the number recorded for 5.
    IPtr<IPdfDict> five = PoolDict(p5);
    ASSERT_TRUE(five);
    EXPECT_EQ(PdfGetStr(five->Get("Name")), "five");
    IPtr<IPdfDict> six = PoolDict(RefNum(five->Get("Next")));
    ASSERT_TRUE(six);
    EXPECT_EQ(RefNum(six->Get("Back")), p5);
    EXPECT_EQ(Pool().PoolSize(), 4u);  // 4, 5, 6 and the null for 99
    EXPECT_EQ(Importer().MappedCount(), 4u);
    // A repeated request is answered from the importer's map: same number, and the pool does not
    // grow.
    EXPECT_EQ(Importer().ImportRef(5), p5);
    EXPECT_EQ(Pool().PoolSize(), 4u);
    // A new importer (the file opened again) copies afresh.
    Open(SourceWith(
        {"<< /A 5 0 R /B 5 0 R /M 99 0 R >>", "<< /Next 6 0 R /Name (five) >>", "<< /Back 5 0 R >>"}));
    // The pool still holds the four copies made before, so a number above 4 shows that object 5
    // was copied again and not found in the old map.
    EXPECT_GT(Importer().ImportRef(5), 4u);
}

// The filters are named but must not be applied here: the five bytes of "78DA>" arrive as they
// are, and /Length is 5.
TEST_F(ObjectImporter, StreamsKeepTheirBytesAndGetAFreshLengthLast) {
    const std::string data = "78DA>";
    Open(SourceWith(
        {Stream("/Filter [/AHx /Fl] /DecodeParms [null << /Predictor 12 /Columns 4 >>] /Extra 5 0 R", data),
         "(extra)"}));
    // Importing a reference yields a reference to the pooled copy, so its number leads straight
    // into the pool.
    IPtr<IPdfObj> copy = Importer().ImportValue(PdfRef(4, 0));
    IPtr<IPdfStreamObj> stream = DynamicIPtrCast<IPdfStreamObj>(Pool().PoolAt(RefNum(copy)));
    ASSERT_TRUE(stream);
    // Four keys mean that /Length is there once, not the source's entry plus a new one.
    ASSERT_EQ(stream->Count(), 4);
    EXPECT_EQ(stream->KeyAt(0), "Filter");
    EXPECT_EQ(stream->KeyAt(1), "DecodeParms");
    EXPECT_EQ(stream->KeyAt(2), "Extra");
    EXPECT_EQ(stream->KeyAt(3), "Length");
    EXPECT_EQ(PdfGetInt(stream->Get("Length"), -1), static_cast<int64_t>(data.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->DataPtr()), stream->DataSize()), data);
    EXPECT_EQ(PdfGetStr(Pool().PoolAt(RefNum(stream->Get("Extra")))), "extra");
    // The array pairs with /Filter by position: null belongs to /AHx and the dictionary, at index
    // 1, to /Fl.
    IPtr<IPdfArray> parms = DynamicIPtrCast<IPdfArray>(stream->Get("DecodeParms"));
    ASSERT_TRUE(parms);
    EXPECT_EQ(PdfGetInt(DynamicIPtrCast<IPdfDict>(parms->Items(1))->Get("Columns"), 0), 4);
}

// Runs fn on a thread with a small stack, so copying that recursed along a
// reference chain would overflow it.
void RunOnSmallStack(const std::function<void()>& fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t{2} << 20);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create takes, so fn
    // travels through the void* argument. The cast there drops const only for the trip; it is
    // restored here.
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn)), 0);
    // Waiting here keeps fn, and the caller's variables it refers to, alive while the thread runs,
    // and makes its results visible to the caller.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST_F(ObjectImporter, LongReferenceChainWithCycleCopiesWithoutDeepRecursion) {
    const uint32_t length = 100000;
    std::vector<std::string> chain;
    // Object 4 + i names 5 + i: the first body is "/Next 5 0 R". The last one, i = 99999, is
    // object 100003 and names 4, which closes the cycle.
    for (uint32_t i = 0; i < length; ++i)
        chain.push_back("<< /Next " + std::to_string(i + 1 < length ? 5 + i : 4) + " 0 R >>");  // 4 .. 100003
    Open(SourceWith(chain));
    uint32_t first = 0;
    // Only the import runs on the small stack; opening the file does not. If the thread cannot
    // start, first stays 0 and the next check ends the test.
    RunOnSmallStack([&] { first = Importer().ImportRef(4); });
    ASSERT_NE(first, 0u);
    EXPECT_EQ(Pool().PoolSize(), length);
    EXPECT_EQ(Importer().MappedCount(), length);
    // Following /Next through the pool visits every copy and comes back.
    uint32_t at = first;
    for (uint32_t step = 0; step < length; ++step) {
        IPtr<IPdfDict> node = PoolDict(at);
        ASSERT_TRUE(node) << "step " << step;
        at = RefNum(node->Get("Next"));
        // Coming back to the start early would mean a shorter cycle. The last step is exempt
        // because it has to return there.
        if (step + 1 < length) {
            ASSERT_NE(at, first) << "step " << step;
        }
    }
    EXPECT_EQ(at, first);
}

TEST_F(ObjectImporter, DecodesFilterChainsAndPredictors) {
    // An Up row adds the row above to each byte. The first row gives ABCD; the second, 00 00 00
    // 01, repeats it with D raised by one, hence ABCE.
    const std::string upRows = testsupport::FromHex(
        "789C63727472766162606060040007EF0110");  // zlib of 02 41 42 43 44 02 00 00 00 01
    // With two columns the rows are "ab" and then a + 1, b + 1, that is "bc". Where no predictor
    // applies, the tag bytes stay in the output.
    const std::string twoRows = Bytes({2, 'a', 'b', 2, 1, 1});
    const struct {
        const char* what;
        std::string dict;
        std::string data;
        std::string expected;
    } cases[] = {
        {"hex, Flate, then PNG Up rows of 4",
         "/Filter [/AHx /Fl] /DecodeParms [null << /Predictor 12 /Columns 4 >>]",
         testsupport::ToHex(upRows) + ">", "ABCDABCE"},
        {"a filter outside the table passes the bytes", "/Filter /DCTDecode", "\xFF\xD8 jpeg",
         "\xFF\xD8 jpeg"},
        {"/DP stands in for /DecodeParms", "/Filter /FlateDecode /DP << /Predictor 12 /Columns 2 >>",
         FlateCompress(twoRows, 6), "abbc"},
        {"a predictor given as a reference counts as absent",
         "/Filter /FlateDecode /DecodeParms << /Predictor 5 0 R /Columns 2 >>", FlateCompress(twoRows, 6),
         twoRows},
        {"the filter itself may be a reference", "/Filter 6 0 R", "414243>", "ABC"},
        {"ASCII85 by its short name", "/Filter /A85", "87cURD_*#FD/aE6F8~>", "Hello, import"},
        // The example of the LZW filter's definition.
        {"LZW with early change", "/Filter [/AHx /LZW]", "800B6050220C0C8501>", "-----A---B"},
        {"run length", "/Filter [/AHx /RL]", "02414243FE4480>", "ABCDDD"},
        {"no filter", "", "q Q", "q Q"},
    };
    // 4 is a filler, 5 and 6 are what the references of the table name;
    // the cases follow from 7.
    std::vector<std::string> bodies = {"<< >>", "12", "/ASCIIHexDecode"};
    // Case i becomes object 7 + i, which the loop below relies on; another filler body would move
    // that base.
    for (const auto& c : cases) bodies.push_back(Stream(c.dict, c.data));
    Open(SourceWith(bodies));
    PdfSourceDoc& source = *State().ctx.source;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The stream is taken from the source, not the pool, so references such as /Filter 6 0 R
        // name objects of the file.
        IPtr<IPdfObj> stream = source.Resolve(static_cast<uint32_t>(7 + i));
        EXPECT_EQ(Importer().DecodeStream(stream), cases[i].expected) << cases[i].what;
    }
    EXPECT_EQ(Importer().DecodeStream(source.Resolve(5)), "") << "not a stream";
    EXPECT_EQ(Importer().DecodeStream(IPtr<IPdfObj>()), "");
}

TEST_F(ObjectImporter, DamagedFlateGivesWhatWasDecodedBeforeTheDamage) {
    std::string text;
    // The first number jumps about (0, 7919, 5831, ...), so the lines do not simply repeat and the
    // packed data stays long enough to cut in half.
    for (int i = 0; i < 4000; ++i)
        text += std::to_string(i * 7919 % 10007) + " " + std::to_string(i) + " l\n";
    const std::string packed = FlateCompress(text, 6);
    // A wrong checksum at the end: everything before it was decoded.
    std::string badSum = packed;
    // XOR with a nonzero value is certain to change the byte, whatever the checksum was.
    badSum.back() = static_cast<char>(badSum.back() ^ 0x55);
    EXPECT_EQ(ApplyOneFilter("FlateDecode", badSum), text);
    EXPECT_EQ(ApplyOneFilter("Fl", badSum), text);
    // Cut in the middle: a part of the content from its start.
    const std::string got = ApplyOneFilter("FlateDecode", packed.substr(0, packed.size() / 2));
    // The exact length is left open, since it depends on where the cut falls in the packed data;
    // only a nonempty, shorter prefix is required.
    EXPECT_FALSE(got.empty());
    EXPECT_LT(got.size(), text.size());
    EXPECT_EQ(text.compare(0, got.size(), got), 0) << "a prefix of the content";
}

TEST_F(ObjectImporter, PageContentJoinsArrayPartsWithNewlines) {
    const struct {
        const char* contents;
        std::string expected;
    } cases[] = {
        {"/Contents [4 0 R 5 0 R 6 0 R]", "a\nb\nc"},
        {"/Contents 4 0 R", "a"},
        {"/Contents 7 0 R", ""},  // a number
        {"/Contents [4 0 R 7 0 R 6 0 R]", "a\n\nc"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Object 7 is the number 5, not a stream. Within an array it counts as an empty part and
        // keeps its separator, which gives "a\n\nc".
        Open(SourceWith({Stream("", "a"), Stream("", "b"), Stream("", "c"), "5"}, c.contents));
        EXPECT_EQ(Importer().GetPageContent(State().ctx.source->GetPage(0)), c.expected) << c.contents;
    }
}

TEST_F(ObjectImporter, ImportedResourcesReadFromThePoolOrTheSource) {
    ImportedObjects& pool = Pool();
    TDocImportSink sink(Doc());
    // Both numbers are reserved before anything is stored, so the stream can name b while b is
    // still empty.
    const uint32_t a = sink.AllocObjNum();
    const uint32_t b = sink.AllocObjNum();
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    stream->Put("Filter", PdfRef(b, 0));
    // Nothing is stored under 99. Decoding must treat these parameters as absent and still give
    // "ABC".
    stream->Put("DecodeParms", PdfRef(99, 0));
    const std::string hex = "414243>";
    stream->SetData(hex.data(), hex.size());
    sink.StoreObject(a, stream);
    sink.StoreObject(b, PdfNameObj("AHx"));
    sink.StoreObject(0, PdfInt(1));  // ignored
    EXPECT_EQ(pool.PoolSize(), 2u);
    EXPECT_EQ(PdfGetName(pool.PoolAt(b)), "AHx");

    // Without a source, references are looked up in the pool. Number 0, a number past the end and
    // a null pointer all give null, while a direct value such as 7 comes back as it is.
    PdfImpRes fromPool(nullptr, &pool);
    EXPECT_FALSE(fromPool.DR(PdfRef(0, 0)));
    EXPECT_FALSE(fromPool.DR(PdfRef(3, 0)));
    EXPECT_FALSE(fromPool.DR(IPtr<IPdfObj>()));
    EXPECT_EQ(PdfGetInt(fromPool.DR(PdfInt(7)), 0), 7);
    EXPECT_TRUE(fromPool.DRStream(PdfRef(a, 0)));
    // The typed lookups also check what they find: b is a name, so asking for a dictionary gives
    // null.
    EXPECT_FALSE(fromPool.DRDict(PdfRef(b, 0)));
    EXPECT_FALSE(fromPool.DRKey(IPtr<IPdfDict>(), "Filter"));
    EXPECT_EQ(PdfGetName(fromPool.DRKey(stream, "Filter")), "AHx");
    EXPECT_EQ(fromPool.DecodeStream(PdfRef(a, 0)), "ABC");
    EXPECT_EQ(PdfImpRes(nullptr, nullptr).PoolAt(1), IPtr<IPdfObj>());

    Open(SourceWith({"<< /Inner << /X 5 0 R >> >>", "(five)"}));
    // With a source, references are read from the file even though a pool is given too: the pool
    // holds two objects, so 4 and 5 can only come from the source.
    PdfImpRes fromSource(State().ctx.source.get(), &pool);
    IPtr<IPdfDict> outer = fromSource.DRDict(PdfRef(4, 0));
    ASSERT_TRUE(outer);
    EXPECT_EQ(PdfGetStr(fromSource.DRKey(fromSource.DRKeyDict(outer, "Inner"), "X")), "five");
}

}  // namespace
