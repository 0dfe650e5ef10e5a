// The document's cache of page bundles: keys, least-recently-used eviction,
// the byte cap, emptying, the switch that turns it off, pages that changed
// since their entry, and bundles shared rather than copied.

#include "render/cache/render_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/render_sync.h"
#include "render/glyph_rasterizer.h"
#include "render/page_renderer.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::DocOf;
using testsupport::PdfHandle;
using testsupport::Start;

// A document of pages pages, each with a small drawing.
void AddPages(void* pdf, int pages) {
    for (int i = 0; i < pages; ++i) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfRectangle(pdf, 1, 10 + i, 10, 20, 20), -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
}

RenderCacheKey Key(int32_t page, std::vector<uint32_t> hidden = {}, bool hideText = false,
                   bool hideAuthored = false, uint64_t changeCount = 0) {
    return {page, changeCount, hideText, hideAuthored, std::move(hidden)};
}

std::shared_ptr<const RenderBundle> Bundle() { return std::make_shared<const RenderBundle>(); }

bool Holds(RenderResourceCache& cache, const RenderCacheKey& key) {
    std::string content;
    std::shared_ptr<const RenderBundle> bundle;
    return cache.Find(key, content, bundle);
}

// After one entry, which keys find it: every part of the key counts, the
// order of the hidden groups too.
TEST(RenderResourceCache, EveryPartOfTheKeyCounts) {
    PdfHandle doc(Start::kDocument);
    RenderResourceCache& cache = DocOf(doc.h).Part<RenderResourceCache>();
    const auto bundle = Bundle();
    ASSERT_TRUE(cache.Enter(Key(2, {3, 5}), "content", bundle, 100));
    struct Case {
        const char* what;
        RenderCacheKey key;
        bool hit;
    };
    const Case cases[] = {
        {"the same key", Key(2, {3, 5}), true},
        {"hidden groups in the other order", Key(2, {5, 3}), false},
        {"one hidden group fewer", Key(2, {3}), false},
        {"another page", Key(1, {3, 5}), false},
        {"text annotations hidden", Key(2, {3, 5}, true), false},
        {"authored annotations hidden", Key(2, {3, 5}, false, true), false},
        {"the page changed since", Key(2, {3, 5}, false, false, 1), false},
    };
    for (const Case& c : cases) {
        std::string content;
        std::shared_ptr<const RenderBundle> found;
        EXPECT_EQ(cache.Find(c.key, content, found), c.hit) << c.what;
        if (c.hit) {
            EXPECT_EQ(found.get(), bundle.get()) << c.what << ": handed out shared, not copied";
            EXPECT_EQ(content, "content") << c.what;
        }
    }
}

// A ninth key evicts the entry used least recently, which is not the one
// entered first when that one was hit since.
TEST(RenderResourceCache, NinthKeyEvictsLeastRecentlyUsed) {
    PdfHandle doc(Start::kDocument);
    RenderResourceCache& cache = DocOf(doc.h).Part<RenderResourceCache>();
    for (int32_t page = 0; page < 8; ++page) ASSERT_TRUE(cache.Enter(Key(page), "", Bundle(), 10));
    ASSERT_TRUE(Holds(cache, Key(0)));
    ASSERT_TRUE(cache.Enter(Key(8), "", Bundle(), 10));
    EXPECT_EQ(cache.EntryCount(), 8u);
    EXPECT_TRUE(Holds(cache, Key(0)));
    EXPECT_FALSE(Holds(cache, Key(1)));
    for (int32_t page = 2; page <= 8; ++page) EXPECT_TRUE(Holds(cache, Key(page))) << page;
    // Entering a key that is already there (another thread was faster) keeps
    // the first entry.
    EXPECT_FALSE(cache.Enter(Key(8), "", Bundle(), 10));
}

// The byte cap, with a cap of 100: what each step leaves in the cache.
TEST(RenderResourceCache, ByteCap) {
    struct Step {
        const char* what;
        int32_t page;    // the key entered; -1: SetCapBytes(cap) instead
        uint64_t bytes;  // the estimate entered, or the new cap
        bool entered;
        size_t entries;  // entries afterwards
        uint64_t total;  // bytes afterwards
    };
    const Step steps[] = {
        {"first of 40", 0, 40, true, 1, 40},
        {"second of 40", 1, 40, true, 2, 80},
        {"above the cap: not entered, the others stay", 2, 101, false, 2, 80},
        {"30 more evicts the least recently used", 3, 30, true, 2, 70},
        {"exactly the cap, after all others left", 4, 100, true, 1, 100},
        {"cap 0 empties", -1, 0, true, 0, 0},
        {"with cap 0 not even one byte", 5, 1, false, 0, 0},
        {"cap 50", -1, 50, true, 0, 0},
        {"50 fits", 6, 50, true, 1, 50},
        {"lowering the cap evicts until the rest fits", -1, 49, true, 0, 0},
    };
    PdfHandle doc(Start::kDocument);
    RenderResourceCache& cache = DocOf(doc.h).Part<RenderResourceCache>();
    EXPECT_EQ(cache.CapBytes(), 96u * 1024 * 1024);
    cache.SetCapBytes(100);
    for (const Step& s : steps) {
        if (s.page < 0) {
            cache.SetCapBytes(s.bytes);
        } else {
            EXPECT_EQ(cache.Enter(Key(s.page), "", Bundle(), s.bytes), s.entered) << s.what;
        }
        EXPECT_EQ(cache.EntryCount(), s.entries) << s.what;
        EXPECT_EQ(cache.Bytes(), s.total) << s.what;
    }
}

// Emptying the document's cache drops every entry, keeps the use counter,
// and leaves bundles already handed out alive.
TEST(RenderResourceCache, InvalidateEmptiesAndKeepsCounting) {
    PdfHandle doc(Start::kDocument);
    TRuzuvAduDoc& d = DocOf(doc.h);
    RenderResourceCache& cache = d.Part<RenderResourceCache>();
    std::weak_ptr<const RenderBundle> held;
    std::shared_ptr<const RenderBundle> kept;
    {
        auto bundle = Bundle();
        held = bundle;
        kept = bundle;
        ASSERT_TRUE(cache.Enter(Key(0), "", bundle, 10));
        ASSERT_TRUE(cache.Enter(Key(1), "", Bundle(), 10));
    }
    ASSERT_TRUE(Holds(cache, Key(0)));
    const uint64_t tick = cache.Tick();
    EXPECT_EQ(tick, 3u);
    InvalidateRenderCache(d);
    EXPECT_EQ(cache.EntryCount(), 0u);
    EXPECT_EQ(cache.Bytes(), 0u);
    EXPECT_EQ(cache.Tick(), tick);
    EXPECT_FALSE(held.expired());
    ASSERT_TRUE(cache.Enter(Key(0), "", Bundle(), 10));
    EXPECT_EQ(cache.Tick(), tick + 1);
}

TEST(RenderResourceCache, SwitchValue) {
    struct Case {
        const char* value;
        bool off;
    };
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {" 1", false},
                          {"yes", false},   {"1", true}, {"10", true}, {"1 please", true}};
    for (const Case& c : cases)
        EXPECT_EQ(RenderCacheSwitchedOff(c.value), c.off) << (c.value ? c.value : "(unset)");
}

// Through the document: built once, then handed out shared; a changed
// page, an emptied cache, a moved page list or a bundle above the cap
// builds again.
TEST(AssembleRenderResourcesCached, BuildsOnceUntilThePageChanges) {
    PdfHandle doc(Start::kDocument);
    AddPages(doc.h, 2);
    TRuzuvAduDoc& d = DocOf(doc.h);
    std::string content, again;
    std::shared_ptr<const RenderBundle> first, hit, bundle2;
    ASSERT_TRUE(AssembleRenderResourcesCached(d, 0, {}, false, false, content, first));
    ASSERT_TRUE(AssembleRenderResourcesCached(d, 0, {}, false, false, again, hit));
    EXPECT_EQ(first.get(), hit.get());
    EXPECT_EQ(again, content);
    EXPECT_NE(content.find(" re"), std::string::npos) << content;

    std::string second;
    ASSERT_TRUE(AssembleRenderResourcesCached(d, 1, {}, false, false, second, bundle2));
    ASSERT_NE(second, content);

    struct Case {
        const char* what;
        void (*change)(void* pdf, TRuzuvAduDoc& d);
    };
    const Case cases[] = {
        {"a rectangle drawn on the page",
         [](void* pdf, TRuzuvAduDoc&) {
             ASSERT_EQ(pdfEditPage(pdf, 1), -1);
             ASSERT_EQ(pdfRectangle(pdf, 1, 50, 50, 5, 5), -1);
             ASSERT_EQ(pdfEndPage(pdf), -1);
         }},
        {"a link annotation added",
         [](void* pdf, TRuzuvAduDoc&) {
             ASSERT_EQ(pdfEditPage(pdf, 1), -1);
             ASSERT_NE(pdfWebLinkA(pdf, "https://example.org", 10, 10, 30, 30), 0);
             ASSERT_EQ(pdfEndPage(pdf), -1);
         }},
        {"the cache emptied", [](void*, TRuzuvAduDoc& doc) { InvalidateRenderCache(doc); }},
        {"the two pages exchanged",
         [](void* pdf, TRuzuvAduDoc&) { ASSERT_EQ(pdfExchangePages(pdf, 1, 2), -1); }},
    };
    for (const Case& c : cases) {
        std::shared_ptr<const RenderBundle> before, after;
        std::string was, now;
        ASSERT_TRUE(AssembleRenderResourcesCached(d, 0, {}, false, false, was, before));
        c.change(doc.h, d);
        ASSERT_TRUE(AssembleRenderResourcesCached(d, 0, {}, false, false, now, after));
        EXPECT_NE(before.get(), after.get()) << c.what;
    }
    // The exchange above brought the second page's drawing to the front.
    std::string front;
    std::shared_ptr<const RenderBundle> bundle;
    ASSERT_TRUE(AssembleRenderResourcesCached(d, 0, {}, false, false, front, bundle));
    EXPECT_EQ(front, second);

    SetRenderCacheCapBytes(d, 1);
    std::shared_ptr<const RenderBundle> big1, big2;
    ASSERT_TRUE(AssembleRenderResourcesCached(d, 1, {}, false, false, content, big1));
    ASSERT_TRUE(AssembleRenderResourcesCached(d, 1, {}, false, false, content, big2));
    EXPECT_NE(big1.get(), big2.get()) << "above the cap: delivered, not cached";
    EXPECT_FALSE(AssembleRenderResourcesCached(d, 2, {}, false, false, content, big1));
}

TEST(AssembleRenderResourcesCached, HiddenGroupOrderMakesTwoEntries) {
    PdfHandle doc(Start::kDocument);
    AddPages(doc.h, 1);
    TRuzuvAduDoc& d = DocOf(doc.h);
    std::string content;
    std::shared_ptr<const RenderBundle> a, b, c;
    ASSERT_TRUE(AssembleRenderResourcesCached(d, 0, {3, 5}, false, false, content, a));
    ASSERT_TRUE(AssembleRenderResourcesCached(d, 0, {5, 3}, false, false, content, b));
    ASSERT_TRUE(AssembleRenderResourcesCached(d, 0, {3, 5}, false, false, content, c));
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a.get(), c.get());
    EXPECT_EQ(d.Part<RenderResourceCache>().EntryCount(), 2u);
    EXPECT_TRUE(a->HideTextAnnots == false && a->HideAuthoredAnnots == false);
    std::shared_ptr<const RenderBundle> flagged;
    ASSERT_TRUE(AssembleRenderResourcesCached(d, 0, {}, true, true, content, flagged));
    EXPECT_TRUE(flagged->HideTextAnnots && flagged->HideAuthoredAnnots);
}

// Two calls for one page in a process started with the switch on: 0 when
// both built and nothing was entered.
int BuildsTwice() {
    PdfHandle doc(Start::kDocument);
    AddPages(doc.h, 1);
    TRuzuvAduDoc& d = DocOf(doc.h);
    std::string content;
    std::shared_ptr<const RenderBundle> a, b;
    AssembleRenderResourcesCached(d, 0, {}, false, false, content, a);
    AssembleRenderResourcesCached(d, 0, {}, false, false, content, b);
    const bool built = a && b && a.get() != b.get() && d.Part<RenderResourceCache>().EntryCount() == 0;
    return built ? 0 : 1;
}

// The switch is read once per process, on the first call, so it is tried
// in a freshly started process.
TEST(AssembleRenderResourcesCachedDeathTest, SwitchedOffBuildsEveryTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("ZORVA_NO_RENDER_CACHE", "1", 1);
    EXPECT_EXIT(std::exit(BuildsTwice()), testing::ExitedWithCode(0), "");
    unsetenv("ZORVA_NO_RENDER_CACHE");
}

// What the estimate counts beyond a bare bundle: each kind of data adds at
// least its own bytes (glyph outlines, mesh data, pattern cells and Type 3
// procedures included).
TEST(RenderResourceCache, EstimateCountsEveryLargeBuffer) {
    const uint64_t bare = EstimateRenderBytes("", RenderBundle{});
    constexpr size_t kN = 100000;
    struct Case {
        const char* what;
        void (*fill)(RenderBundle& b);
        uint64_t atLeast;
    };
    const Case cases[] = {
        {"image pixels and alpha",
         [](RenderBundle& b) {
             b.Images.emplace_back();
             b.Images.back().Pixels.assign(kN, 'p');
             b.Images.back().Alpha.assign(kN, 'a');
         },
         2 * kN},
        {"a font program",
         [](RenderBundle& b) {
             b.Fonts.emplace_back();
             b.Fonts.back().Program = MakeFontProgram(std::string(kN, 'f'));
         },
         kN},
        {"glyph outlines",
         [](RenderBundle& b) {
             b.Fonts.emplace_back();
             b.Fonts.back().Glyphs.assign(
                 10, std::vector<std::vector<RGlyphPt>>(1, std::vector<RGlyphPt>(kN / 10)));
         },
         kN * sizeof(RGlyphPt)},
        {"Type 3 procedures",
         [](RenderBundle& b) {
             b.Fonts.emplace_back();
             b.Fonts.back().Type3Procs.assign(2, std::string(kN, 'q'));
         },
         2 * kN},
        {"form content",
         [](RenderBundle& b) {
             b.Forms.emplace_back();
             b.Forms.back().Content.assign(kN, 'c');
         },
         kN},
        {"soft mask content and transfer",
         [](RenderBundle& b) {
             b.GStates.emplace_back();
             b.GStates.back().SoftMaskContent.assign(kN, 's');
             b.GStates.back().SoftMaskTransfer.assign(256, 't');
         },
         kN + 256},
        {"shading ramp and coordinates",
         [](RenderBundle& b) {
             b.Shadings.emplace_back();
             b.Shadings.back().Ramp.assign(768, 'r');
             b.Shadings.back().Coords.assign(kN, 0.5);
         },
         768 + kN * 8},
        {"mesh data",
         [](RenderBundle& b) {
             b.Shadings.emplace_back();
             b.Shadings.back().MeshData.assign(kN, 'm');
         },
         kN},
        {"a pattern cell",
         [](RenderBundle& b) {
             b.Patterns.emplace_back();
             b.Patterns.back().Content.assign(kN, 'c');
         },
         kN},
    };
    for (const Case& c : cases) {
        RenderBundle b;
        c.fill(b);
        EXPECT_GE(EstimateRenderBytes("", b) - bare, c.atLeast) << c.what;
    }
    EXPECT_EQ(EstimateRenderBytes(std::string(kN, 'x'), RenderBundle{}) - bare, kN) << "content";
}

// Stroke widths travel beside a shared bundle: the render's own settings
// win over the bundle's, which stay untouched.
TEST(RenderLineSettings, GivenBesideTheBundle) {
    // A hairline down the middle of a 100 x 100 page at 100 x 100 pixels.
    const std::string content = "0 w 50.5 0 m 50.5 100 l S";
    auto dark = [&](const RenderBundle& bundle, const RenderLineSettings* lines) {
        RenderOptions options;
        options.lines = lines;
        const std::string rgb = RenderPageToRGB(content, 100, 100, 100, 100, bundle, options);
        int count = 0;
        for (int x = 0; x < 100; ++x) count += static_cast<uint8_t>(rgb[(50 * 100 + x) * 3]) < 128;
        return count;
    };
    RenderBundle plain;
    RenderBundle wide;
    wide.MinLineWidth = 9;
    const RenderLineSettings nine{9, false}, none{0, false};
    struct Case {
        const char* what;
        const RenderBundle* bundle;
        const RenderLineSettings* lines;
        int minDark, maxDark;
    };
    const Case cases[] = {
        {"nothing asked: a hairline", &plain, nullptr, 0, 2},
        {"the bundle's minimum of 9 pixels", &wide, nullptr, 8, 10},
        {"a minimum of 9 beside a plain bundle", &plain, &nine, 8, 10},
        {"no minimum beside a bundle that has one", &wide, &none, 0, 2},
    };
    for (const Case& c : cases) {
        const int n = dark(*c.bundle, c.lines);
        EXPECT_GE(n, c.minDark) << c.what;
        EXPECT_LE(n, c.maxDark) << c.what;
    }
}

}  // namespace
