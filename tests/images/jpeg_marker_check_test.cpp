// JPEG files are embedded unchanged, so a file a reader cannot decode must
// be refused at insertion rather than written as an image. Each hostile file
// is made here from a valid baseline JPEG (cjpeg's, through the fixtures) by
// one edit of its markers.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "images/image_fixtures.h"
#include "support/error_seen.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::ImageFixtures;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// One marker segment before the entropy-coded data: the offset of its 0xFF
// and its length field.
struct Segment {
    // The byte after 0xFF, which names the kind of segment: 0xC0 a baseline frame, 0xC4 Huffman
    // tables, 0xDB quantisation tables, 0xDA a scan header.
    uint8_t marker = 0;
    size_t at = 0;
    // Counts its own two bytes but not the 0xFF and the marker byte, so the segment takes up 2 +
    // length bytes from at.
    size_t length = 0;
};

// Starts at 2, just past the two-byte start-of-image marker, and hops from segment to segment by
// their lengths. It ends after the scan header, at a byte that is not 0xFF, or when fewer than
// four bytes remain.
std::vector<Segment> SegmentsUpToScan(const std::string& jpeg) {
    std::vector<Segment> out;
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[pos]) == 0xFF) {
        Segment s;
        s.marker = static_cast<uint8_t>(jpeg[pos + 1]);
        s.at = pos;
        // Big-endian, so 0x00 0x43 gives 67. The casts to uint8_t matter where char is signed: a
        // byte of 0x80 or more would otherwise turn negative and spoil the sum.
        s.length = size_t{static_cast<uint8_t>(jpeg[pos + 2])} << 8 | static_cast<uint8_t>(jpeg[pos + 3]);
        out.push_back(s);
        // The scan header is kept in the list, but the data after it has no length field to step
        // over.
        if (s.marker == 0xDA) break;
        pos += 2 + s.length;
    }
    return out;
}

// The reference points into the vector passed in, which must not be empty. A missing marker is a
// non-fatal failure, so the caller goes on with the first segment instead.
const Segment& First(const std::vector<Segment>& segments, uint8_t marker) {
    for (const Segment& s : segments)
        if (s.marker == marker) return s;
    ADD_FAILURE() << "no marker " << int{marker};
    return segments.front();
}

std::string Erase(const std::string& jpeg, uint8_t marker) {
    std::string out = jpeg;
    const std::vector<Segment> segments = SegmentsUpToScan(jpeg);
    // The offsets were taken from the unedited file. Working from the last segment to the first
    // keeps those still to be erased valid.
    for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        if (it->marker == marker) out.erase(it->at, 2 + it->length);
    return out;
}

struct Inserted {
    int32_t handle = 0;
    testsupport::ErrorSeen seen;
    int32_t images = 0;
};

// Runs one whole document around a single insertion. The error callback holds a pointer to r.seen,
// so the document is deleted before r is returned.
Inserted Insert(const std::string& path, const std::string& out) {
    Inserted r;
    void* pdf = pdfNewPDF();
    EXPECT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
    EXPECT_EQ(pdfSetOnErrorProc(pdf, &r.seen, testsupport::ErrorSeen::Remember), -1);
    EXPECT_EQ(pdfAppend(pdf), -1);
    r.handle = pdfInsertImageExA(pdf, path.c_str(), 10, 10, 130, 70);
    r.images = pdfGetImageObjCount(pdf);
    pdfEndPage(pdf);
    // Closing has to succeed after a refused image too: a refusal must leave the document usable.
    EXPECT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
    return r;
}

TEST(JpegMarkerCheck, FilesReadersCannotDecodeAreRefused) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const std::string good = ReadFile(ImageFixtures::Path("jpeg_baseline.jpg"));
    const std::vector<Segment> segments = SegmentsUpToScan(good);
    // Offsets are only worth using if the walk got as far as the scan header.
    ASSERT_EQ(segments.back().marker, 0xDA);
    const Segment sof = First(segments, 0xC0);
    const Segment dqt = First(segments, 0xDB);
    const Segment dht = First(segments, 0xC4);
    const Segment sos = segments.back();
    const size_t scanData = sos.at + 2 + sos.length;

    struct Case {
        const char* name;
        std::function<std::string()> make;
    };
    const Case cases[] = {
        {"Huffman table id 7",
         [&] {
             std::string j = good;
             // Byte 4, the first after the length, holds the table class in its high nibble and
             // the id in its low one. Ids end at 3.
             j[dht.at + 4] = 0x07;
             return j;
         }},
        {"Huffman class 2",
         [&] {
             std::string j = good;
             // Class 0 is DC and 1 is AC; there is no class 2.
             j[dht.at + 4] = 0x20;
             return j;
         }},
        // Three codes of length 1 do not fit in one bit.
        {"Huffman lengths overflow",
         [&] {
             std::string j = good;
             j[dht.at + 5] = 3;
             return j;
         }},
        {"quantisation table id 5",
         [&] {
             std::string j = good;
             j[dqt.at + 4] = 0x05;
             return j;
         }},
        {"quantisation segment cut short",
         [&] {
             std::string j = good;
             // An 8-bit table needs 67: two length bytes, one id byte and 64 values. At 66 the
             // last value falls outside the segment.
             j[dqt.at + 3] = static_cast<char>(static_cast<uint8_t>(j[dqt.at + 3]) - 1);
             return j;
         }},
        {"no Huffman tables", [&] { return Erase(good, 0xC4); }},
        {"no quantisation tables", [&] { return Erase(good, 0xDB); }},
        // The first scan component asks for DC and AC tables 3.
        {"scan names missing tables",
         [&] {
             std::string j = good;
             j[sos.at + 6] = 0x33;
             return j;
         }},
        {"scan names a missing component",
         [&] {
             std::string j = good;
             // Byte 5 is the id of the first scan component, which must match one listed in the
             // frame header.
             j[sos.at + 5] = 0x09;
             return j;
         }},
        {"cut before the scan", [&] { return good.substr(0, sos.at); }},
        {"scan without data", [&] { return good.substr(0, scanData) + "\xFF\xD9"; }},
        {"0 x 0 pixels",
         [&] {
             std::string j = good;
             j.replace(sof.at + 5, 4, std::string(4, '\0'));
             return j;
         }},
        {"0 components",
         [&] {
             std::string j = good;
             const size_t components = static_cast<uint8_t>(j[sof.at + 9]);
             // Dropping the three bytes of each component and setting the length to 8 keeps the
             // header consistent, so the zero count is its only defect.
             j.erase(sof.at + 10, 3 * components);
             j[sof.at + 2] = 0;
             j[sof.at + 3] = 8;
             j[sof.at + 9] = 0;
             return j;
         }},
        {"frame length disagrees with its components",
         [&] {
             std::string j = good;
             // The length still fits the old count: three components take 8 + 3 * 3 = 17 bytes,
             // two would take 14.
             j[sof.at + 9] = 2;
             return j;
         }},
        {"segment runs past the end", [&] { return good.substr(0, dht.at + 10); }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path("hostile.jpg");
        WriteFile(path, c.make());
        const Inserted r = Insert(path, dir.Path("out.pdf"));
        EXPECT_EQ(r.handle, 0);
        EXPECT_EQ(r.images, 0);
        EXPECT_EQ(r.seen.calls, 1);
        EXPECT_EQ(r.seen.flags, ZORVA_ERRFLAG_FILE);
        // The marker walk says why after the message.
        EXPECT_EQ(r.seen.message.rfind("Cannot load image file: " + path + ": ", 0), 0u) << r.seen.message;
        // Strictly longer than the prefix, so some reason must follow it.
        EXPECT_GT(r.seen.message.size(), ("Cannot load image file: " + path + ": ").size());
    }
}

TEST(JpegMarkerCheck, SoundFilesStillPassUnchanged) {
    ASSERT_TRUE(ImageFixtures::Ready());
    TempDir dir;
    for (const char* name : {"jpeg_baseline.jpg", "jpeg_progressive.jpg", "jpeg_grey.jpg",
                             "jpeg_cmyk_adobe.jpg", "jpeg_rgb_adobe.jpg"}) {
        SCOPED_TRACE(name);
        const std::string out = dir.Path("out.pdf");
        const Inserted r = Insert(ImageFixtures::Path(name), out);
        EXPECT_GT(r.handle, 0);
        EXPECT_EQ(r.images, 1);
        EXPECT_EQ(r.seen.calls, 0) << r.seen.message;
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
        // The renderer decodes the embedded stream: the picture is not
        // left blank.
        int width = 0, height = 0;
        std::vector<testsupport::Rgb> pixels;
        ASSERT_TRUE(testsupport::RenderPage(out, 1, 72, width, height, pixels));
        // Counts pixels whose channels sum to less than 720. White (765) and near-white do not
        // count, so a blank page gives 0.
        size_t inked = 0;
        for (const testsupport::Rgb& p : pixels)
            if (p.r + p.g + p.b < 3 * 240) ++inked;
        EXPECT_GT(inked, size_t{100});
    }
}

}  // namespace
