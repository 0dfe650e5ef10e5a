// Named styles and host data kept with a document.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using Pdf = testsupport::BareHandle;

// Stores styles and blocks of bytes on a handle and checks what comes back through memory, through
// files and through the wide-character forms. A block is found by the name and the number it was
// stored with, so the same name under another number is a different entry. Storing and writing to
// a file answer 1 or 0, while reading into memory gives a null pointer when there is no entry.
TEST(Styles, KeptAcrossANewDocument) {
    Pdf pdf;
    ASSERT_EQ(pdfSaveStyleA(pdf.h, "kept"), 1);
    ASSERT_EQ(pdfStoreCustomDataFromString(pdf.h, "cfg", "v", 1), 1);
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, ""), -1);
    // Removal answering 1 shows that the style was still there after the new document was created.
    EXPECT_EQ(pdfRemoveStyleA(pdf.h, "kept"), 1);
    EXPECT_STREQ(pdfRetrieveCustomDataToString(pdf.h, "cfg", 1), "v");
}

TEST(CustomData, FilesRoundTripEveryByte) {
    testsupport::TempDir dir;
    const std::string in = dir.Path("in.bin");
    // The explicit length is needed: built from the literal alone, the string would end at the
    // first zero byte and hold just "a".
    const std::string data("a\0b\xFF\0\0z", 7);
    testsupport::WriteFile(in, data);
    testsupport::WriteFile(dir.Path("empty.bin"), "");
    Pdf pdf;
    ASSERT_EQ(pdfStoreCustomDataFromFileA(pdf.h, "blob", in.c_str(), 4), 1);

    const char* text = pdfRetrieveCustomDataToString(pdf.h, "blob", 4);
    ASSERT_NE(text, nullptr);
    // Compared by length, because a string comparison would stop at the zero in second place.
    EXPECT_EQ(std::memcmp(text, data.data(), data.size()), 0) << "all bytes are in the buffer";
    EXPECT_EQ(text[data.size()], 0);

    const std::string out = dir.Path("out.bin");
    ASSERT_EQ(pdfRetrieveCustomDataToFileA(pdf.h, "blob", out.c_str(), 4), 1);
    EXPECT_EQ(testsupport::ReadFile(out), data);

    // The W forms narrow name and path to the low byte of each unit.
    std::u16string wideIn(in.begin(), in.end()), wideOut(out.begin(), out.end());
    // A separate target file, since out.bin already holds the right bytes and would hide a failed
    // write.
    wideOut += u"2";
    const std::u16string name = u"w\u0162";  // low byte 0x62: "wb"
    auto host = [](const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); };
    ASSERT_EQ(pdfStoreCustomDataFromFileW(pdf.h, host(name), host(wideIn), 0), 1);
    ASSERT_NE(pdfRetrieveCustomDataToString(pdf.h, "wb", 0), nullptr);
    ASSERT_EQ(pdfRetrieveCustomDataToFileW(pdf.h, host(name), host(wideOut), 0), 1);
    EXPECT_EQ(testsupport::ReadFile(out + "2"), data);

    // Empty data is a valid entry, and writing it back must still create a file.
    ASSERT_EQ(pdfStoreCustomDataFromFile(pdf.h, "none", dir.Path("empty.bin").c_str(), 0), 1);
    ASSERT_EQ(pdfRetrieveCustomDataToFile(pdf.h, "none", dir.Path("none.bin").c_str(), 0), 1);
    EXPECT_EQ(testsupport::ReadFile(dir.Path("none.bin")), "");

    struct Refusal {
        const char* name;
        std::string path;
    };
    for (const Refusal& r : {Refusal{"blob", dir.Path("missing.bin")}, Refusal{"blob", ""}, Refusal{"", in},
                             Refusal{"blob", dir.Path("")}})
        EXPECT_EQ(pdfStoreCustomDataFromFileA(pdf.h, r.name, r.path.c_str(), 9), 0) << r.path;
    EXPECT_EQ(pdfStoreCustomDataFromFileA(pdf.h, "blob", nullptr, 9), 0);
    // Number 9 was used only by the refused calls, so null here shows that none of them left an
    // entry behind.
    EXPECT_EQ(pdfRetrieveCustomDataToString(pdf.h, "blob", 9), nullptr);
}

TEST(CustomData, WritingFailuresAreReported) {
    testsupport::TempDir dir;
    Pdf pdf;
    ASSERT_EQ(pdfStoreCustomDataFromString(pdf.h, "d", "payload", 0), 1);
    const std::string intoDir = dir.Path("");
    const std::string noFolder = dir.Path("no/such/file");
    for (const std::string& path : {intoDir, noFolder, std::string()})
        EXPECT_EQ(pdfRetrieveCustomDataToFileA(pdf.h, "d", path.c_str(), 0), 0) << path;
    EXPECT_EQ(pdfRetrieveCustomDataToFileA(pdf.h, "d", nullptr, 0), 0);
    EXPECT_EQ(pdfRetrieveCustomDataToFileW(pdf.h, reinterpret_cast<const uint16_t*>(u"d"), nullptr, 0), 0);
    EXPECT_EQ(pdfRetrieveCustomDataToFileA(pdf.h, "other", dir.Path("x").c_str(), 0), 0) << "no such data";

    // A device that takes no bytes: the data cannot reach it.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is missing";
    // Such a device can be opened, and with buffered output the error may appear only on flushing
    // or closing, so those results count as well.
    EXPECT_EQ(pdfRetrieveCustomDataToFileA(pdf.h, "d", "/dev/full", 0), 0);
}

}  // namespace
