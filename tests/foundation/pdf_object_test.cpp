/*
 * Pins down the in-memory PDF object model by building objects through the factories and reading
 * them back through the handles and getters. The container tests check dictionary order and how
 * arrays, dictionaries and copied handles share one counted object. The stream tests check that
 * data, size and the Length entry stay in step. Reference counts are compared exactly, so an extra
 * handle kept alive in one of those tests changes the number it must expect.
 */
#include "foundation/pdf_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorva {
namespace {

// Reads by index, so the result shows the order of the entries and not just which keys exist. A
// stream can be passed too, since its handle converts to a dictionary handle.
std::vector<std::string> Keys(const IPtr<IPdfDict>& dict) {
    std::vector<std::string> keys;
    for (int32_t i = 0; i < dict->Count(); ++i) keys.push_back(dict->KeyAt(i));
    return keys;
}

// Type goes in last on purpose: a dictionary that sorted its keys or moved Type to the front would
// be caught by a later change to the setup, while replacing it tests the final index, 2.
IPtr<IPdfDict> ThreeKeys() {
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("A", PdfInt(1));
    dict->Put("B", PdfInt(2));
    dict->Put("Type", PdfNameObj("Page"));
    return dict;
}

TEST(PdfObject, FactoriesReportTheirKind) {
    const struct {
        IPtr<IPdfObj> obj;
        PdfObjKind kind;
    } cases[] = {
        {PdfNull(), PdfObjKind::Null},        {PdfBool(true), PdfObjKind::Bool},
        {PdfInt(3), PdfObjKind::Int},         {PdfReal(0.5), PdfObjKind::Real},
        {PdfLitStr("x"), PdfObjKind::String}, {PdfHexStr("x"), PdfObjKind::String},
        {PdfNameObj("N"), PdfObjKind::Name},  {PdfArray(), PdfObjKind::Array},
        {PdfDict(), PdfObjKind::Dict},        {PdfStreamObj(), PdfObjKind::Stream},
        {PdfRef(5, 0), PdfObjKind::Ref},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.obj->Kind(), c.kind);
        // The table's handle is the sole owner. A factory that kept a handle of its own, for
        // instance to a shared null object, would report more than 1.
        EXPECT_EQ(c.obj->RefCount(), 1);
    }
    // Pins the number itself, because the comparisons by name above would still pass if the kinds
    // were renumbered.
    EXPECT_EQ(static_cast<int32_t>(PdfObjKind::Ref), 9);
}

TEST(PdfObject, AccessorsAnswerOnlyTheirKindAndNeverFollowReferences) {
    const IPtr<IPdfObj> none;
    EXPECT_EQ(PdfGetInt(PdfInt(-7), 1), -7);
    // A real is not narrowed to an integer even when it is whole, so 7.0 yields the default 1. The
    // other direction is allowed: PdfGetReal turns the integer 7 into 7.0.
    EXPECT_EQ(PdfGetInt(PdfReal(7.0), 1), 1);
    EXPECT_EQ(PdfGetInt(PdfRef(7, 0), 1), 1);
    EXPECT_EQ(PdfGetInt(none, 1), 1);
    EXPECT_EQ(PdfGetReal(PdfInt(7), 0.0), 7.0);
    EXPECT_EQ(PdfGetReal(PdfReal(2.5), 0.0), 2.5);
    EXPECT_EQ(PdfGetReal(PdfBool(true), -1.0), -1.0);
    EXPECT_EQ(PdfGetReal(none, -1.0), -1.0);
    EXPECT_TRUE(PdfGetBool(PdfBool(true), false));
    // The default is true here so that reading the integer 0 as false would fail.
    EXPECT_TRUE(PdfGetBool(PdfInt(0), true));
    EXPECT_FALSE(PdfGetBool(none, false));
    EXPECT_EQ(PdfGetStr(PdfNameObj("N")), "");
    EXPECT_EQ(PdfGetStr(none), "");
    EXPECT_EQ(PdfGetName(PdfLitStr("N")), "");
    EXPECT_EQ(PdfGetName(PdfNameObj("N")), "N");
    EXPECT_EQ(PdfGetName(none), "");

    IPtr<IPdfObj> ref = PdfRef(12, 3);
    // The object and generation numbers sit behind a separate interface. The raw pointer owns
    // nothing and is valid only while ref holds the object.
    auto* nums = dynamic_cast<IPdfRefNums*>(ref.get());
    ASSERT_NE(nums, nullptr);
    EXPECT_EQ(nums->RefObjNum(), 12u);
    EXPECT_EQ(nums->RefGenNum(), 3u);
}

TEST(PdfObject, LiteralAndHexStringsDifferOnlyInForm) {
    // The length is given because the text holds a zero byte; without it the string would end
    // after "a".
    const std::string bytes("a\0\xFF", 3);
    IPtr<IPdfObj> lit = PdfLitStr(bytes);
    IPtr<IPdfObj> hex = PdfHexStr(bytes);
    EXPECT_EQ(lit->Kind(), hex->Kind());
    EXPECT_EQ(PdfGetStr(lit), bytes);
    EXPECT_EQ(PdfGetStr(hex), bytes);
}

TEST(PdfObject, DictionaryKeepsInsertionOrder) {
    IPtr<IPdfDict> dict = ThreeKeys();
    // Putting an existing key replaces the value in its place: Type stays at index 2 and no second
    // entry appears.
    dict->Put("Type", PdfNameObj("Pages"));
    EXPECT_EQ(Keys(dict), (std::vector<std::string>{"A", "B", "Type"}));
    EXPECT_EQ(PdfGetName(dict->ValAt(2)), "Pages");

    dict->Drop("A");
    // Removal closes the gap, so B moves from index 0's neighbour to index 0 and the rest keep
    // their relative order.
    EXPECT_EQ(Keys(dict), (std::vector<std::string>{"B", "Type"}));
    dict->Drop("Missing");
    dict->Drop("type");  // keys are case-sensitive
    EXPECT_EQ(Keys(dict), (std::vector<std::string>{"B", "Type"}));

    dict->Put("C", PdfInt(3));
    EXPECT_EQ(Keys(dict), (std::vector<std::string>{"B", "Type", "C"}));
    EXPECT_FALSE(dict->Get("A"));
    EXPECT_FALSE(dict->HasKey("A"));
    EXPECT_TRUE(dict->HasKey("C"));
    EXPECT_EQ(PdfGetInt(dict->Get("C"), 0), 3);
}

TEST(PdfObject, DictionaryStoresAnEmptyValue) {
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("Hole", IPtr<IPdfObj>());
    EXPECT_TRUE(dict->HasKey("Hole"));
    // Get gives an empty handle for a stored empty value and for an absent key alike; only HasKey
    // tells the two apart.
    EXPECT_FALSE(dict->Get("Hole"));
    EXPECT_FALSE(dict->ValAt(0));
}

TEST(PdfObject, ContainersShareAndReleaseTheirElements) {
    IPtr<IPdfObj> item = PdfInt(1);
    {
        IPtr<IPdfArray> array = PdfArray();
        array->Add(item);
        array->Add(item);
        IPtr<IPdfDict> dict = PdfDict();
        dict->Put("K", item);
        // One count for item itself, two for the array slots and one for the dictionary value.
        // Adding the same object twice counts twice.
        EXPECT_EQ(item->RefCount(), 4);
        EXPECT_EQ(array->Count(), 2);
        EXPECT_EQ(array->Items(1), item);
    }
    EXPECT_EQ(item->RefCount(), 1);
}

TEST(PdfObject, IPtrCopiesCountAndMovesTransfer) {
    IPtr<IPdfDict> dict = PdfDict();
    IPtr<IPdfObj> asObj = dict;  // upcast shares the object
    EXPECT_EQ(dict->RefCount(), 2);
    IPtr<IPdfObj> moved = std::move(asObj);
    // The move empties its source and leaves the count at 2, where a copy would have made it 3.
    EXPECT_FALSE(asObj);
    EXPECT_EQ(dict->RefCount(), 2);
    // Assigning over a handle releases what it held before, which brings the count from 2 down to
    // 1.
    moved = PdfNull();
    EXPECT_EQ(dict->RefCount(), 1);
    EXPECT_EQ(DynamicIPtrCast<IPdfDict>(IPtr<IPdfObj>(dict)), dict);
    EXPECT_FALSE(DynamicIPtrCast<IPdfArray>(IPtr<IPdfObj>(dict)));
}

TEST(PdfObject, StreamIsAlsoADictionary) {
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    IPtr<IPdfObj> obj = stream;
    EXPECT_EQ(obj->Kind(), PdfObjKind::Stream);
    IPtr<IPdfDict> dict = DynamicIPtrCast<IPdfDict>(obj);
    ASSERT_TRUE(dict);
    dict->Put("Filter", PdfNameObj("FlateDecode"));
    EXPECT_EQ(PdfGetName(stream->Get("Filter")), "FlateDecode");
    EXPECT_TRUE(DynamicIPtrCast<IPdfStreamObj>(obj));
    EXPECT_FALSE(DynamicIPtrCast<IPdfStreamObj>(IPtr<IPdfObj>(PdfDict())));
}

TEST(PdfObject, StreamDataAndLength) {
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    // Length appears with the first SetData call, not when the stream is created.
    EXPECT_FALSE(stream->HasKey("Length"));
    EXPECT_EQ(stream->DataSize(), 0u);
    EXPECT_EQ(stream->DataPtr(), nullptr);

    stream->Put("Type", PdfNameObj("XObject"));
    stream->SetData(nullptr, 0);
    EXPECT_EQ(PdfGetInt(stream->Get("Length"), -1), 0);
    EXPECT_EQ(stream->DataPtr(), nullptr);

    stream->SetData("0123456789", 10);
    // Length was added by the earlier empty SetData, so this call updates it in second place
    // instead of appending it again.
    EXPECT_EQ(Keys(stream), (std::vector<std::string>{"Type", "Length"}));
    EXPECT_EQ(PdfGetInt(stream->Get("Length"), -1), 10);
    ASSERT_EQ(stream->DataSize(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->DataPtr()), 10), "0123456789");

    // Its own bytes may be handed back in.
    stream->SetData(stream->DataPtr() + 5, 5);
    // The source range lies inside the buffer being replaced, so the bytes must be copied before
    // the old buffer is released.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->DataPtr()), 5), "56789");
}

TEST(PdfObject, StreamWithoutBytesNeverClaimsALength) {
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    stream->SetData("abc", 3);
    // A null pointer means no data whatever size is passed: the 42 is ignored and the three
    // earlier bytes are dropped.
    stream->SetData(nullptr, 42);
    EXPECT_EQ(stream->DataSize(), 0u);
    EXPECT_EQ(stream->DataPtr(), nullptr);
    EXPECT_EQ(PdfGetInt(stream->Get("Length"), -1), 0);
}

TEST(PdfObject, StreamTakesTheRestOfASourceStream) {
    IPtr<IPdfStream> source = NewMemoryStreamFrom("0123456789", 10);
    source->Seek(4, SeekOrigin::Begin);
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    stream->SetData(source);
    // Reading starts at the source's current position, so 10 - 4 = 6 bytes are taken and the
    // source is left at its end.
    ASSERT_EQ(stream->DataSize(), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->DataPtr()), 6), "456789");
    EXPECT_EQ(PdfGetInt(stream->Get("Length"), -1), 6);
    EXPECT_EQ(source->Tell(), 10);

    // Nothing left, or a position past the end: no data.
    source->Seek(20, SeekOrigin::Begin);
    // Position 20 in a ten-byte source would give a remainder of -10; it must count as nothing and
    // also clear the six bytes held before.
    stream->SetData(source);
    EXPECT_EQ(stream->DataSize(), 0u);
    EXPECT_EQ(stream->DataPtr(), nullptr);
    EXPECT_EQ(PdfGetInt(stream->Get("Length"), -1), 0);
}

}  // namespace
}  // namespace zorva
