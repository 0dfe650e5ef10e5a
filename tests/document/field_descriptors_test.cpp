// Descriptor handles: one per (kind, index) and document, resolved to
// their document while it lives, and gone when it is emptied or deleted.

#include "document/field_descriptors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "document/doc.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace {

using namespace zorva;

class FieldDescriptorTest : public testsupport::WithDoc<testsupport::DocTest> {};

TEST_F(FieldDescriptorTest, OnePerPairResolvingToItsDocument) {
    FieldDescriptor* ink = MintFieldDescriptor(Doc(), kDescAnnotation, 7);
    ASSERT_NE(ink, nullptr);
    ASSERT_NE(ink->Handle(), nullptr);
    EXPECT_EQ(MintFieldDescriptor(Doc(), kDescAnnotation, 7), ink) << "the same pair again";
    // Another index or another kind with the same index is another handle.
    EXPECT_NE(MintFieldDescriptor(Doc(), kDescAnnotation, 8)->Handle(), ink->Handle());
    EXPECT_NE(MintFieldDescriptor(Doc(), kDescEmbeddedFile, 7)->Handle(), ink->Handle());

    TRuzuvAduDoc* doc = nullptr;
    int32_t kind = 0;
    uint32_t index = 0;
    ASSERT_TRUE(ResolveFieldDescriptorH(ink->Handle(), doc, kind, index));
    EXPECT_EQ(doc, &Doc());
    EXPECT_EQ(kind, kDescAnnotation);
    EXPECT_EQ(index, 7u);

    // Another document mints its own handle for the same pair.
    testsupport::PdfHandle other;
    FieldDescriptor* theirs = MintFieldDescriptor(testsupport::DocOf(other.h), kDescAnnotation, 7);
    EXPECT_NE(theirs->Handle(), ink->Handle());
    ASSERT_TRUE(ResolveFieldDescriptorH(theirs->Handle(), doc, kind, index));
    EXPECT_EQ(doc, &testsupport::DocOf(other.h));
}

TEST_F(FieldDescriptorTest, ForeignHandlesResolveToNothing) {
    int marker = 0;
    for (const void* handle : {static_cast<const void*>(nullptr), static_cast<const void*>(pdf),
                               static_cast<const void*>(&marker)}) {
        TRuzuvAduDoc* doc = &Doc();
        int32_t kind = 5;
        uint32_t index = 5;
        EXPECT_FALSE(ResolveFieldDescriptorH(handle, doc, kind, index));
        EXPECT_EQ(doc, nullptr);
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(index, 0u);
    }
}

TEST_F(FieldDescriptorTest, GoneWithTheDocumentContent) {
    const void* before = MintFieldDescriptor(Doc(), kDescAnnotation, 1)->Handle();
    // A new document on the same handle starts its handles from 1 again:
    // the old descriptor must not name the new annotation 1.
    ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    TRuzuvAduDoc* doc = nullptr;
    int32_t kind = 0;
    uint32_t index = 0;
    EXPECT_FALSE(ResolveFieldDescriptorH(before, doc, kind, index));
    const void* after = MintFieldDescriptor(Doc(), kDescAnnotation, 1)->Handle();
    EXPECT_NE(after, before) << "a token is never given out twice";

    pdfDeletePDF(pdf);
    pdf = nullptr;
    EXPECT_FALSE(ResolveFieldDescriptorH(after, doc, kind, index));
}

// Reads a value at a byte offset of a record filled by an export.
template <class T>
T At(const unsigned char* record, size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// The file-node exports read the embedded file a descriptor names.
TEST_F(FieldDescriptorTest, FileNodesOfEmbeddedFiles) {
    ASSERT_EQ(pdfAttachFileExA(pdf, "hello", 5, "dir/a.txt", "d"), 1);
    ASSERT_EQ(pdfAttachFileExA(pdf, "xy", 2, "\\b\xE9.bin", "d"), 2);
    const void* node1 = MintFieldDescriptor(Doc(), kDescEmbeddedFile, 1)->Handle();
    const void* rel2 = MintFieldDescriptor(Doc(), kDescRelatedFiles, 2)->Handle();

    unsigned char node[144];
    std::memset(node, 0x5A, sizeof node);
    ASSERT_EQ(pdfGetEmbeddedFileNode(node1, node), -1);
    EXPECT_EQ(At<int32_t>(node, 0), 144);
    ASSERT_NE(At<const char*>(node, 8), nullptr);
    EXPECT_STREQ(At<const char*>(node, 8), "a.txt");
    EXPECT_EQ(At<const char*>(node, 56), At<const char*>(node, 8));
    EXPECT_EQ(At<int32_t>(node, 28), 0);
    EXPECT_EQ(At<uint32_t>(node, 100), 5u);

    unsigned char related[152];
    ASSERT_EQ(pdfGetRelFileNode(rel2, related), -1);
    EXPECT_EQ(At<int32_t>(related, 0), 152);
    EXPECT_STREQ(At<const char*>(related, 8), "b\xE9.bin");
    EXPECT_EQ(At<const char*>(related, 64), At<const char*>(related, 8));
    const char16_t* wide = At<const char16_t*>(related, 16);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"b\u00E9.bin") << "each byte widened";
    EXPECT_EQ(At<uint32_t>(related, 108), 2u);

    // A descriptor of the other kind, a missing file, a null record.
    EXPECT_EQ(pdfGetEmbeddedFileNode(rel2, node), 0);
    EXPECT_EQ(At<int32_t>(node, 0), 144) << "cleared and sized before the refusal";
    EXPECT_EQ(At<const char*>(node, 8), nullptr);
    EXPECT_EQ(pdfGetRelFileNode(node1, related), 0);
    EXPECT_EQ(pdfGetEmbeddedFileNode(MintFieldDescriptor(Doc(), kDescEmbeddedFile, 3)->Handle(), node), 0);
    EXPECT_EQ(pdfGetEmbeddedFileNode(node1, nullptr), 0);
    // A null descriptor answers an empty record.
    std::memset(node, 0x5A, sizeof node);
    EXPECT_EQ(pdfGetEmbeddedFileNode(nullptr, node), -1);
    EXPECT_EQ(At<int32_t>(node, 0), 144);
    EXPECT_EQ(At<const char*>(node, 8), nullptr);
    // No launch action can be named yet.
    unsigned char spec[152];
    EXPECT_EQ(pdfGetFileSpec(node1, spec), 0);
    EXPECT_EQ(At<int32_t>(spec, 0), 152);
    EXPECT_EQ(pdfGetFileSpec(MintFieldDescriptor(Doc(), kDescLaunchFile, 1)->Handle(), spec), 0);
    EXPECT_EQ(pdfGetFileSpec(nullptr, spec), 0);
}

}  // namespace
