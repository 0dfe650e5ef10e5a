/*
 * Checks the byte streams that hold a document's data: a growing memory stream, a stream over a
 * file and a view of borrowed bytes. Each test drives a stream through Seek, Read, Write, Tell,
 * Size and Eof, comparing return values as well as content, since refused or short operations
 * mostly show up there. Position is the state under test: the memory stream and the view keep
 * positions outside their data, while the file stream stays put when asked to go before the start.
 * The last test runs the file stream over a fake C file, defined by three callbacks, that counts
 * seeks.
 */
#include "foundation/byte_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/oracle.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;

// Gives the whole content wherever the position stands; tests call it with the position at the end
// and even at -2. Seek again before relying on the position afterwards.
std::string ReadAll(const IPtr<IPdfStream>& s) { return StreamContents(s); }

// A fresh folder per test under the test temp dir, removed afterwards.
class FileStreamTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return scratch_.Path(name); }

    testsupport::TempDir scratch_;
};

TEST(MemoryStream, SeekPastTheEndThenWriteZeroFillsTheGap) {
    // Ten bytes, then a write at 20: bytes 10 to 19 become zeros and the size is 20 + 2 = 22. The
    // seek alone changes no size; the write fills the gap.
    IPtr<IPdfStream> s = NewMemoryStreamFrom("0123456789", 10);
    EXPECT_EQ(s->Seek(20, SeekOrigin::Begin), 20);
    EXPECT_EQ(s->Write("ab", 2), 2u);
    EXPECT_EQ(s->Size(), 22);
    EXPECT_EQ(s->Tell(), 22);
    EXPECT_EQ(ReadAll(s), std::string("0123456789") + std::string(10, '\0') + "ab");

    char buf[4];
    // Reading past the end returns 0 and leaves the position at 25, not pulled back to the size
    // 22.
    EXPECT_EQ(s->Seek(25, SeekOrigin::Begin), 25);
    EXPECT_EQ(s->Read(buf, sizeof buf), 0u);
    EXPECT_EQ(s->Tell(), 25);
    EXPECT_TRUE(s->Eof());
}

TEST(MemoryStream, SeekOriginsAndEof) {
    IPtr<IPdfStream> s = NewMemoryStreamFrom("0123456789", 10);
    EXPECT_EQ(s->Seek(-3, SeekOrigin::End), 7);
    EXPECT_FALSE(s->Eof());
    char buf[8] = {};
    // Eight bytes asked for, three left from position 7. The short read ends at 10, so the later
    // step of -4 from the current position lands on 6.
    EXPECT_EQ(s->Read(buf, sizeof buf), 3u);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_TRUE(s->Eof());
    EXPECT_EQ(s->Seek(-4, SeekOrigin::Current), 6);
    EXPECT_EQ(s->Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], '6');
}

TEST(MemoryStream, NegativePositionReadsAndWritesNothing) {
    // The memory stream accepts and reports a position before the start. Reads and writes there
    // transfer nothing and do not throw.
    IPtr<IPdfStream> s = NewMemoryStreamFrom("0123", 4);
    EXPECT_EQ(s->Seek(-2, SeekOrigin::Begin), -2);
    char buf[4];
    EXPECT_EQ(s->Read(buf, sizeof buf), 0u);
    EXPECT_EQ(s->Write("x", 1), 0u);
    EXPECT_EQ(ReadAll(s), "0123");
}

TEST(MemoryStream, NullOrEmptyArgumentsDoNothing) {
    // A null source gives an empty stream, whatever length comes with it.
    IPtr<IPdfStream> s = NewMemoryStreamFrom(nullptr, 5);
    EXPECT_EQ(s->Size(), 0);
    EXPECT_EQ(s->Write(nullptr, 3), 0u);
    EXPECT_EQ(s->Write("abc", 0), 0u);
    EXPECT_EQ(s->Read(nullptr, 3), 0u);
    EXPECT_EQ(s->Size(), 0);
    EXPECT_TRUE(s->Eof());
}

TEST(MemoryStream, HugeOffsetsAreKeptButAWriteThereFails) {
    const int64_t far = int64_t{5} << 30;  // beyond 32 bits, allowed
    IPtr<IPdfStream> s = NewMemoryStream();
    EXPECT_EQ(s->Seek(far, SeekOrigin::Begin), far);
    EXPECT_EQ(s->Tell(), far);
    EXPECT_EQ(s->Size(), 0);

    // One byte written at max would end at max + 1, which int64_t cannot hold, so the limit has to
    // be tested without computing that sum. The size must still be 0 after the exception.
    const int64_t max = std::numeric_limits<int64_t>::max();
    for (int64_t pos : {MemoryPdfStream::kMaxSize, max, max - 1}) {
        s->Seek(pos, SeekOrigin::Begin);
        EXPECT_THROW(s->Write("x", 1), StreamError) << pos;
        EXPECT_EQ(s->Size(), 0);
    }
    // Relative seeks saturate instead of wrapping around.
    s->Seek(max, SeekOrigin::Begin);
    EXPECT_EQ(s->Seek(max, SeekOrigin::Current), max);
    EXPECT_EQ(s->Seek(std::numeric_limits<int64_t>::min(), SeekOrigin::Begin),
              std::numeric_limits<int64_t>::min());
    EXPECT_EQ(s->Seek(-1, SeekOrigin::Current), std::numeric_limits<int64_t>::min());
}

TEST_F(FileStreamTest, OpeningAMissingFileReadOnlyThrowsWithThePath) {
    // Neither mode creates a file: 0 opens read-only, 1 opens an existing file for update.
    for (uint16_t mode : {uint16_t{0}, uint16_t{1}}) {
        const std::string path = PathOf("missing.pdf");
        try {
            NewFileStream(path, mode);
            FAIL() << "no exception for mode " << mode;
        } catch (const StreamError& e) {
            EXPECT_EQ(std::string(e.what()), "FilePdfStream: cannot open " + path);
        }
    }
}

TEST_F(FileStreamTest, ModesCreateOpenForUpdateAndReadOnly) {
    const std::string path = PathOf("modes.bin");
    {
        IPtr<IPdfStream> s = NewFileStream(path, 0xFF00);
        EXPECT_EQ(s->Size(), 0);
        EXPECT_EQ(s->Write("hello", 5), 5u);
        EXPECT_EQ(s->Size(), 5);
        // Reading straight after writing must see the written bytes.
        s->Seek(1, SeekOrigin::Begin);
        // The read takes bytes 1 and 2, so the write that follows overwrites 3 and 4. C update
        // streams need a positioning call between a read and a write; the test makes none, so the
        // stream has to handle the switch itself.
        char buf[2];
        EXPECT_EQ(s->Read(buf, 2), 2u);
        EXPECT_EQ(std::string(buf, 2), "el");
        EXPECT_EQ(s->Write("LO", 2), 2u);
        EXPECT_EQ(ReadAll(s), "helLO");
    }
    {
        IPtr<IPdfStream> s = NewFileStream(path, 0x0001);  // update, no truncation
        EXPECT_EQ(s->Size(), 5);
        s->Seek(0, SeekOrigin::End);
        EXPECT_EQ(s->Write("!", 1), 1u);
        EXPECT_EQ(s->Size(), 6);
    }
    {
        IPtr<IPdfStream> s = NewFileStream(path, 0);
        // A write to a read-only stream reports 0 bytes instead of throwing.
        EXPECT_EQ(s->Write("x", 1), 0u);
        EXPECT_EQ(ReadAll(s), "helLO!");
        EXPECT_EQ(s->Seek(-2, SeekOrigin::End), 4);
        EXPECT_FALSE(s->Eof());
        char buf[8];
        EXPECT_EQ(s->Read(buf, sizeof buf), 2u);
        EXPECT_TRUE(s->Eof());
        EXPECT_EQ(s->Read(buf, sizeof buf), 0u);
    }
    EXPECT_EQ(NewFileStream(path, 0xFF00)->Size(), 0);  // truncates
}

TEST_F(FileStreamTest, OffsetsBeyondFourGigabytes) {
    const std::string path = PathOf("sparse.bin");
    // 5 GiB + 7 does not fit in 32 bits; an offset cut to 32 bits would land at 1 GiB + 7 and fail
    // the checks.
    const int64_t far = (int64_t{5} << 30) + 7;
    {
        IPtr<IPdfStream> s = NewFileStream(path, 0xFF00);
        EXPECT_EQ(s->Seek(far, SeekOrigin::Begin), far);
        EXPECT_EQ(s->Write("tail", 4), 4u);
        EXPECT_EQ(s->Tell(), far + 4);
        EXPECT_EQ(s->Size(), far + 4);
    }
    IPtr<IPdfStream> s = NewFileStream(path, 0);
    EXPECT_EQ(s->Size(), far + 4);
    EXPECT_EQ(s->Seek(-4, SeekOrigin::End), far);
    char buf[4];
    ASSERT_EQ(s->Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "tail");
    EXPECT_EQ(s->Seek(-(far + 5), SeekOrigin::Current), far + 4);  // before the start: stays
}

TEST_F(FileStreamTest, NonAsciiPathsInUtf8AndUtf16) {
    // "Grüße-文書.pdf" in UTF-8 and in UTF-16.
    const std::string utf8Name =
        "Gr\xC3\xBC\xC3\x9F"
        "e-\xE6\x96\x87\xE6\x9B\xB8.pdf";
    const std::u16string utf16Name = u"Gr\u00FC\u00DFe-\u6587\u66F8.pdf";
    const std::string path = PathOf(utf8Name);
    NewFileStream(path, 0xFF00)->Write("%PDF", 4);
    EXPECT_TRUE(fs::exists(fs::path(path)));

    // PathOf("") must end in a separator, because the file name is appended to it directly.
    const std::u16string dir16 = fs::path(PathOf("")).u16string();
    IPtr<IPdfStream> s = NewFileStreamW(dir16 + utf16Name, 0);
    EXPECT_EQ(ReadAll(s), "%PDF");

    try {
        NewFileStreamW(dir16 + u"\u00E9.pdf", 0);
        FAIL() << "no exception";
    } catch (const StreamError& e) {
        // The path given in UTF-16 appears in the message as UTF-8: U+00E9 becomes the bytes C3
        // A9.
        EXPECT_EQ(std::string(e.what()), "FilePdfStream: cannot open " + PathOf("\xC3\xA9.pdf"));
    }
}

}  // namespace
// A view of borrowed bytes: a huge offset holds the position at the int64
// limit instead of wrapping it back among the bytes.
TEST(MemoryViewStream, SeeksSaturate) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // The expected position is checked twice, as the result of Seek and again through Tell.
    struct Step {
        int64_t offset;
        SeekOrigin origin;
        int64_t position;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the last case 8 + kMax is held at kMax, and stepping by -kMax + 2 then gives exactly 2.
    // In the first, 3 + (kMax - 1) would pass the limit by 2.
    const std::vector<Case> cases = {
        {"forward from the middle", {{3, SeekOrigin::Begin, 3}, {kMax - 1, SeekOrigin::Current, kMax}}},
        {"forward from the end", {{kMax, SeekOrigin::End, kMax}}},
        {"back before the start", {{-5, SeekOrigin::Begin, -5}, {kMin, SeekOrigin::Current, kMin}}},
        {"held, then back", {{kMax, SeekOrigin::End, kMax}, {-kMax + 2, SeekOrigin::Current, 2}}},
    };
    const std::string bytes = "abcdefgh";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryViewStream view(bytes.data(), bytes.size());
        for (const Step& s : c.steps) {
            EXPECT_EQ(view.Seek(s.offset, s.origin), s.position);
            EXPECT_EQ(view.Tell(), s.position);
        }
        char got[8] = {};
        const int64_t at = c.steps.back().position;
        const size_t n = view.Read(got, sizeof got);
        // Position 2 must yield "cdefgh"; the held limits yield nothing. The range test also keeps
        // substr from throwing for a position past the end.
        EXPECT_EQ(std::string(got, n), at >= 0 && at < 8 ? bytes.substr(static_cast<size_t>(at)) : "");
    }
}

}  // namespace zorva

namespace zorva {
namespace {

// A C stream over memory that counts the position queries reaching its
// seek function: on a file each of them is a system call.
struct CountedFile {
    std::string bytes;
    size_t pos = 0;
    // Counts position queries too, since they arrive as a seek by 0 from the current position.
    int seeks = 0;
};

// Grows the bytes first, so that replace overwrites in place: at position 8 of 10 bytes, writing 3
// makes the size 11.
ssize_t CountedWrite(void* cookie, const char* buf, size_t n) {
    auto& f = *static_cast<CountedFile*>(cookie);
    if (f.bytes.size() < f.pos + n) f.bytes.resize(f.pos + n);
    f.bytes.replace(f.pos, n, buf, n);
    f.pos += n;
    return static_cast<ssize_t>(n);
}

// Returns 0 at the end of the bytes, which stdio takes as end of file.
ssize_t CountedRead(void* cookie, char* buf, size_t n) {
    auto& f = *static_cast<CountedFile*>(cookie);
    const size_t count = f.pos >= f.bytes.size() ? 0 : std::min(n, f.bytes.size() - f.pos);
    f.bytes.copy(buf, count, f.pos);
    f.pos += count;
    return static_cast<ssize_t>(count);
}

// The offset comes in relative to whence and goes out as the new absolute position. A target
// before the start returns -1 and leaves both position and offset unchanged.
int CountedSeek(void* cookie, off64_t* offset, int whence) {
    auto& f = *static_cast<CountedFile*>(cookie);
    ++f.seeks;
    const off64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<off64_t>(f.pos)
                                              : static_cast<off64_t>(f.bytes.size());
    if (base + *offset < 0) return -1;
    f.pos = static_cast<size_t>(base + *offset);
    *offset = static_cast<off64_t>(f.pos);
    return 0;
}

// The writer asks the position before every object: the stream keeps it
// instead of asking the file each time.
TEST(FileStreamPosition, WritesAndReadsKeepThePositionWithoutAskingTheFile) {
    // Declared before the stream, so it outlives it: the C file keeps a pointer to it as its
    // cookie.
    CountedFile counted;
    std::FILE* file =
        fopencookie(&counted, "w+", cookie_io_functions_t{CountedRead, CountedWrite, CountedSeek, nullptr});
    ASSERT_NE(file, nullptr);
    IPtr<IPdfStream> s(new FilePdfStream(file, "counted.pdf", false));
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        const std::string object = std::to_string(i) + " 0 obj\nnull\nendobj\n";
        // Object 0 takes 20 bytes, so the second pass expects 20.
        ASSERT_EQ(s->Tell(), static_cast<int64_t>(expected.size()));
        ASSERT_EQ(s->Write(object.data(), object.size()), object.size());
        expected += object;
    }
    EXPECT_EQ(s->Tell(), static_cast<int64_t>(expected.size()));
    // One query per Tell would make 2001 seeks by now.
    EXPECT_LE(counted.seeks, 2) << "position queries reached the file";
    // Seeks, reads and the size keep the position true.
    EXPECT_EQ(s->Seek(5, SeekOrigin::Begin), 5);
    char buf[8];
    ASSERT_EQ(s->Read(buf, sizeof buf), sizeof buf);
    EXPECT_EQ(std::string(buf, sizeof buf), expected.substr(5, 8));
    EXPECT_EQ(s->Tell(), 13);
    // Finding the size must not move the position, which stays at 5 + 8 = 13.
    EXPECT_EQ(s->Size(), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(s->Tell(), 13);
    EXPECT_EQ(s->Seek(-3, SeekOrigin::End), static_cast<int64_t>(expected.size()) - 3);
    ASSERT_EQ(s->Write("XYZ", 3), 3u);
    EXPECT_EQ(s->Tell(), static_cast<int64_t>(expected.size()));
    // Close pushes out what stdio still buffers, so the bytes are compared only afterwards. XYZ
    // replaced the last three bytes without lengthening the file.
    s->Close();
    EXPECT_EQ(counted.bytes, expected.substr(0, expected.size() - 3) + "XYZ");
}

}  // namespace
}  // namespace zorva
