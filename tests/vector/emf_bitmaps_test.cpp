#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/metafile_writer.h"
#include "vector/emf/emf_converter.h"

// EMF bitmap records: the bitmap handed to the image callback as a BMP file
// (a 14-byte file header before the record's header block and pixels), the
// "cm" and "Do" that place it, and the fills of blits without a bitmap.
// Expected text is derived by hand from the records beside each row.

namespace {

using testsupport::Dib;
using testsupport::EmfWriter;
using testsupport::MakeIndexedDib;
using testsupport::MakeRgbDib;
namespace mf = testsupport::mf;
namespace mfbytes = testsupport::mfbytes;

struct Drawn {
    bool ok = false;
    std::string body;                // the text between the prologue and the final "Q"
    std::vector<std::string> files;  // what the image callback was handed
};

enum class Images { kNamed, kRefused, kAbsent };

Drawn Draw(const std::string& emf, Images images = Images::kNamed, uint32_t flags = 0) {
    Drawn d;
    zorva::MetafileImageCallback image;
    if (images != Images::kAbsent) {
        image = [&d, images](const std::string& bytes) {
            d.files.push_back(bytes);
            return std::string(images == Images::kNamed ? "Im1" : "");
        };
    }
    const zorva::MetafileFontCallback font;
    const zorva::MetafileGlyphCallback glyph;
    std::string out;
    d.ok = zorva::EMFToPDF(emf, 0, 0, 0, 0, "F0", image, flags, out, font, glyph, 4);
    const size_t start = out.find("1 j 1 J\n");
    if (start != std::string::npos && out.size() >= start + 10)
        d.body = out.substr(start + 8, out.size() - start - 10);
    return d;
}

// The BMP file the callback is expected to receive.
std::string BmpOf(const Dib& dib) {
    std::string f = "BM";
    mfbytes::U32(f, static_cast<uint32_t>(14 + dib.info.size() + dib.bits.size()));
    mfbytes::U32(f, 0);
    mfbytes::U32(f, static_cast<uint32_t>(14 + dib.info.size()));
    return f + dib.info + dib.bits;
}

EmfWriter Frame() { return EmfWriter(0, 0, 200, 200); }

// 33 pixels of 24 bits make rows of 100 bytes: 50 rows are 5000 bytes.
Dib Dib5000() { return MakeRgbDib(33, 50, {}); }

TEST(EmfBitmaps, StretchDibitsHandsOverTheBitmapAsABmpFile) {
    auto e = Frame();
    const Dib dib = Dib5000();
    ASSERT_EQ(dib.info.size(), 40u);
    ASSERT_EQ(dib.bits.size(), 5000u);
    e.StretchDIBits(10, 20, 100, 50, dib);
    const Drawn d = Draw(e.Finish());
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.files.size(), 1u);
    const std::string& f = d.files[0];
    ASSERT_EQ(f.size(), 5054u);
    EXPECT_EQ(f.substr(0, 2), "BM");
    EXPECT_EQ(mfbytes::GetU32(f, 2), 5054u);
    EXPECT_EQ(mfbytes::GetU32(f, 6), 0u);
    EXPECT_EQ(mfbytes::GetU32(f, 10), 54u);
    EXPECT_EQ(f, BmpOf(dib));
    // The unit square spans (10, 20) - (110, 70), its top row at y 20.
    EXPECT_EQ(d.body, "q\n100.000 0 0 -50.000 10.000 70.000 cm\n/Im1 Do\nQ\n");
}

struct Row {
    const char* name;
    std::function<std::string()> emf;
    std::string body;  // the whole drawing between prologue and final "Q"
    size_t files = 0;  // bitmaps handed to the callback
    Images images = Images::kNamed;
    uint32_t flags = 0;
};

std::string OneRecord(const std::function<void(EmfWriter&)>& add) {
    auto e = Frame();
    add(e);
    return e.Finish();
}

// The writer's EMR_STRETCHDIBITS with one field replaced.
std::string PatchedStretch(size_t field, uint32_t value, bool followed) {
    auto e = Frame();
    e.StretchDIBits(10, 20, 100, 50, Dib5000());
    const size_t at = e.LastRecordOffset();
    if (followed) {
        for (int i = 0; i < 300; ++i) e.IntersectClipRect(0, 0, 1, 1);
    }
    std::string bytes = e.Finish();
    mfbytes::PutU32(bytes, at + field, value);
    return bytes;
}

const std::string kWhiteFill = "1.000 1.000 1.000 rg\n10.000 20.000 30.000 40.000 re f\n";
const std::string kPlaced = "q\n30.000 0 0 -40.000 10.000 60.000 cm\n/Im1 Do\nQ\n";

const Row kRows[] = {
    {"a blit without a bitmap and WHITENESS fills white",
     [] { return OneRecord([](EmfWriter& e) { e.PatBlt(10, 20, 30, 40, mf::WHITENESS); }); }, kWhiteFill},
    {"a blit without a bitmap and BLACKNESS fills black",
     [] { return OneRecord([](EmfWriter& e) { e.PatBlt(10, 20, 30, 40, mf::BLACKNESS); }); },
     "0.000 0.000 0.000 rg\n10.000 20.000 30.000 40.000 re f\n"},
    {"a blit without a bitmap and PATCOPY fills with the brush",
     [] {
         return OneRecord([](EmfWriter& e) {
             e.SelectObject(mf::STOCK | mf::GRAY_BRUSH);
             e.PatBlt(10, 20, 30, 40, mf::PATCOPY);
         });
     },
     "0.500 0.500 0.500 rg\n10.000 20.000 30.000 40.000 re f\n"},
    {"PATCOPY with the hollow brush draws nothing",
     [] { return OneRecord([](EmfWriter& e) { e.PatBlt(10, 20, 30, 40, mf::PATCOPY); }); }, ""},
    {"a blit without a bitmap and SRCCOPY draws nothing",
     [] { return OneRecord([](EmfWriter& e) { e.PatBlt(10, 20, 30, 40, mf::SRCCOPY); }); }, ""},
    {"a blit without a bitmap and an empty destination draws nothing",
     [] { return OneRecord([](EmfWriter& e) { e.PatBlt(10, 20, 0, 40, mf::WHITENESS); }); }, ""},
    {"flag 0x100 drops the fills of blits",
     [] { return OneRecord([](EmfWriter& e) { e.PatBlt(10, 20, 30, 40, mf::WHITENESS); }); }, "", 0,
     Images::kNamed, 0x100},
    {"without an image callback nothing is drawn",
     [] { return OneRecord([](EmfWriter& e) { e.PatBlt(10, 20, 30, 40, mf::WHITENESS); }); }, "", 0,
     Images::kAbsent},
    {"a blit with a bitmap and SRCCOPY places it",
     [] {
         return OneRecord([](EmfWriter& e) { e.BitBlt(10, 20, 30, 40, MakeRgbDib(3, 4, {}), mf::SRCCOPY); });
     },
     kPlaced, 1},
    {"a blit with a bitmap and SRCAND places it the same way",
     [] {
         return OneRecord([](EmfWriter& e) { e.BitBlt(10, 20, 30, 40, MakeRgbDib(3, 4, {}), mf::SRCAND); });
     },
     kPlaced, 1},
    {"a blit with a bitmap and WHITENESS places the bitmap",
     [] {
         return OneRecord(
             [](EmfWriter& e) { e.BitBlt(10, 20, 30, 40, MakeRgbDib(3, 4, {}), mf::WHITENESS); });
     },
     kPlaced, 1},
    {"a stretched blit places the bitmap",
     [] {
         return OneRecord([](EmfWriter& e) {
             e.StretchBlt(10, 20, 30, 40, MakeIndexedDib(8, 2, 1, {0, 0xFFFFFF}, {}), mf::SRCCOPY);
         });
     },
     kPlaced, 1},
    {"an 8-bit bitmap through STRETCHDIBITS",
     [] {
         return OneRecord([](EmfWriter& e) {
             e.StretchDIBits(10, 20, 30, 40, MakeIndexedDib(5, 5, 8, {0xFF, 0xFF00}, {}));
         });
     },
     kPlaced, 1},
    // The destination size comes from the source size at 40 and 44: the
    // bitmap's own 7 x 3 pixels.
    {"SETDIBITSTODEVICE draws the bitmap at its own size",
     [] { return OneRecord([](EmfWriter& e) { e.SetDIBitsToDevice(10, 20, MakeRgbDib(7, 3, {})); }); },
     "q\n7.000 0 0 -3.000 10.000 23.000 cm\n/Im1 Do\nQ\n", 1},
    // A negative destination width takes the bitmap's 64 pixels; the image
    // is not mirrored.
    {"a negative destination width takes the bitmap's width",
     [] { return OneRecord([](EmfWriter& e) { e.StretchDIBits(10, 20, -100, 2, MakeRgbDib(64, 2, {})); }); },
     "q\n64.000 0 0 -2.000 10.000 22.000 cm\n/Im1 Do\nQ\n", 1},
    {"a zero destination height takes the bitmap's height",
     [] { return OneRecord([](EmfWriter& e) { e.StretchDIBits(10, 20, 30, 0, MakeRgbDib(4, 6, {})); }); },
     "q\n30.000 0 0 -6.000 10.000 26.000 cm\n/Im1 Do\nQ\n", 1},
    // x' = -x: the corners (10, 20) and (40, 60) map to (-10, 20) and
    // (-40, 60); w = -30 mirrors the image.
    {"a mapping that reverses x mirrors the image",
     [] {
         return OneRecord([](EmfWriter& e) {
             e.SetWorldTransform(-1, 0, 0, 1, 0, 0);
             e.StretchDIBits(10, 20, 30, 40, MakeRgbDib(3, 4, {}));
         });
     },
     "q\n-30.000 0 0 -40.000 -10.000 60.000 cm\n/Im1 Do\nQ\n", 1},
    // Window extent 2 with viewport extent 1 halves both corners.
    {"the window mapping scales the corners",
     [] {
         return OneRecord([](EmfWriter& e) {
             e.SetWindowExtEx(2, 2);
             e.StretchDIBits(10, 20, 30, 40, MakeRgbDib(3, 4, {}));
         });
     },
     "q\n15.000 0 0 -20.000 5.000 30.000 cm\n/Im1 Do\nQ\n", 1},
    {"a collapsed destination registers the image but draws nothing",
     [] {
         return OneRecord([](EmfWriter& e) {
             e.SetWorldTransform(0, 0, 0, 1, 0, 0);
             e.StretchDIBits(10, 20, 30, 40, MakeRgbDib(3, 4, {}));
         });
     },
     "", 1},
    {"an image the callback refuses is not drawn",
     [] { return OneRecord([](EmfWriter& e) { e.StretchDIBits(10, 20, 30, 40, MakeRgbDib(3, 4, {})); }); },
     "", 1, Images::kRefused},
    {"flag 0x100 drops bitmaps",
     [] { return OneRecord([](EmfWriter& e) { e.StretchDIBits(10, 20, 30, 40, MakeRgbDib(3, 4, {})); }); },
     "", 0, Images::kNamed, 0x100},
    // Bounded blocks: offBits (56) far past the end, cbBits (60) past the
    // record though inside the data that follows, offBmi (48) past the end.
    {"a pixel offset past the end draws nothing", [] { return PatchedStretch(56, 0xFFFFFF00u, false); }, ""},
    {"pixels running past the record draw nothing", [] { return PatchedStretch(60, 5008, true); },
     std::string(), 0},
    {"a header offset past the end draws nothing", [] { return PatchedStretch(48, 0x7FFFFFF0u, true); },
     std::string(), 0},
    {"a header below 40 bytes is no bitmap", [] { return PatchedStretch(52, 39, false); }, ""},
};

TEST(EmfBitmaps, RecordTable) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const Drawn d = Draw(row.emf(), row.images, row.flags);
        ASSERT_TRUE(d.ok);
        std::string body = d.body;
        // Rows followed by clip records compare only what comes before them.
        const size_t clip = body.find("0.000 0.000 1.000 1.000 re W n\n");
        if (clip != std::string::npos) body.erase(clip);
        EXPECT_EQ(body, row.body);
        EXPECT_EQ(d.files.size(), row.files);
    }
}

}  // namespace
