// Merging reads an import file once and moves stream bodies along instead of
// copying them: the source is parsed where its bytes lie, a pooled copy shares
// its source object's bytes, and so does the copy written at save.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "import/import_state.h"
#include "import/object_importer.h"
#include "reader/byte_reader.h"
#include "reader/source_doc.h"
#include "serializer/doc_serializer.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "support/peak_memory.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::StreamObj;

std::string RandomBytes(size_t size) {
    std::mt19937 gen(7);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

// Objects 1 to 3 are a catalog, a page tree and a page whose content is
// object 4, a stream that names object 5.
std::string FileWithContent(const std::string& data) {
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        StreamObj("/Extra 5 0 R", data),
        "(five)",
    });
}

uint32_t RefNum(const IPtr<IPdfObj>& obj) { return PdfGetRefNum(obj); }

class MergeCopies : public testsupport::ImportDocTest {
protected:
    PdfSourceDoc& Source() { return *State().ctx.source; }
    TPdfObjectImporter& Importer() { return *State().ctx.importer; }
};

TEST_F(MergeCopies, PooledAndWrittenCopiesShareTheSourceStreamsBytes) {
    const std::string data = RandomBytes(4096);
    Open(FileWithContent(data));
    IPtr<IPdfStreamObj> source = DynamicIPtrCast<IPdfStreamObj>(Source().Resolve(4));
    ASSERT_TRUE(source);
    ASSERT_EQ(source->DataSize(), data.size());

    const uint32_t n = Importer().ImportRef(4);
    IPtr<IPdfStreamObj> pooled = DynamicIPtrCast<IPdfStreamObj>(Pool().PoolAt(n));
    ASSERT_TRUE(pooled);
    EXPECT_EQ(pooled->DataPtr(), source->DataPtr()) << "the pooled stream holds a second copy of the bytes";
    EXPECT_EQ(PdfGetInt(pooled->Get("Length"), -1), static_cast<int64_t>(data.size()));
    EXPECT_NE(RefNum(pooled->Get("Extra")), 0u);

    // The copy written at save renumbers the dictionary and keeps the bytes.
    std::vector<uint32_t> nums(Pool().Snapshot().size());
    for (size_t i = 0; i < nums.size(); ++i) nums[i] = static_cast<uint32_t>(100 + i);
    IPtr<IPdfStreamObj> written = DynamicIPtrCast<IPdfStreamObj>(RemapImportedRefs(pooled, nums));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->DataPtr(), source->DataPtr()) << "the written stream holds a second copy of the bytes";
    EXPECT_EQ(RefNum(written->Get("Extra")), nums[RefNum(pooled->Get("Extra")) - 1]);

    // Replacing one holder's bytes leaves the others as they were.
    pooled->SetData("new", 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(source->DataPtr()), source->DataSize()), data);
    EXPECT_EQ(written->DataSize(), data.size());
    EXPECT_EQ(PdfGetInt(pooled->Get("Length"), -1), 3);
}

TEST_F(MergeCopies, AnImportFileIsParsedWhereItsBytesLie) {
    // A large body read through the block reader would pass all its bytes
    // through the reader's buffer before being copied out again.
    const std::string data = RandomBytes(size_t{1} << 20);
    testsupport::TempDir dir;
    const std::string path = dir.Path("big.pdf");
    testsupport::WriteFile(path, FileWithContent(data));
    ASSERT_TRUE(State().OpenImportFileWithPwd(path, ""));

    const int64_t pulled = PdfByteReader::BytesPulled();
    IPtr<IPdfStreamObj> body = DynamicIPtrCast<IPdfStreamObj>(Source().Resolve(4));
    ASSERT_TRUE(body);
    ASSERT_EQ(body->DataSize(), data.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body->DataPtr()), body->DataSize()), data);
    EXPECT_LT(PdfByteReader::BytesPulled() - pulled, 64 * 1024);
}

TEST(MergeCopiesMemory, OpeningAnImportFileHoldsOneCopyOfIt) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's shadow memory and quarantine change the resident size";
#endif
    testsupport::TempDir dir;
    const std::string path = dir.Path("large.pdf");
    const std::string bytes = FileWithContent(std::string(size_t{32} << 20, 'x'));
    testsupport::WriteFile(path, bytes);
    const auto size = static_cast<long long>(bytes.size());

    void* pdf = pdfNewPDF();
    ASSERT_NE(pdf, nullptr);
    const long long base = testsupport::StatusBytes("VmRSS");
    if (base < 0 || !testsupport::ResetPeak()) {
        pdfDeletePDF(pdf);
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    }
    EXPECT_EQ(pdfOpenImportFileA(pdf, path.c_str(), 0, ""), 0);
    const long long peak = testsupport::StatusBytes("VmHWM");
    EXPECT_EQ(pdfCloseImportFile(pdf), -1);
    pdfDeletePDF(pdf);
    EXPECT_LT(peak - base, size + size / 2)
        << "peak " << (peak - base) / 1024 << " KiB above the start, file " << size / 1024 << " KiB";
}

}  // namespace
