// Page content for whole-page renders (imported pages materialised, hidden
// layers left out), the area such a render shows, quarter turns of RGB
// bitmaps, and the locks a whole-page render holds.

#include "document/page_content_bytes.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/optional_content.h"
#include "document/page.h"
#include "document/render_sync.h"
#include "foundation/content_writer.h"
#include "reader/pdf_fixture.h"
#include "support/import_access.h"

namespace {

using namespace zorva;

// The cast is needed because the value is larger than the biggest positive int, while the import
// flags are assigned as signed numbers.
constexpr int kPageMode = static_cast<int>(0x8FFFFFFEu);
constexpr int kLazy = 0x40000000;

// /Length covers the data alone; the line break in front of endstream is not part of it. Expected
// page contents below end in a newline that the data passed in here does not have.
std::string Stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page with the given media box and content.
std::string OnePageFile(const std::string& mediaBox, const std::string& content) {
    // The objects refer to each other by position in this list, counted from 1: catalog 1, page
    // tree 2, page 3, content 4. Inserting or reordering an entry means changing the references
    // too.
    return fixture::BuildPdf(
               {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Contents 4 0 R /Resources << >> >>",
                Stream(content)})
        .bytes;
}

class PageContent : public testsupport::ImportDocTest {
protected:
    // Leaves the page imported but not yet materialised. Both flag sets have to be in place before
    // ImportPageH, because they decide how that call brings the page in.
    void ImportLazyPage(const std::string& mediaBox, const std::string& content) {
        Open(OnePageFile(mediaBox, content));
        Doc().settings.importFlags = kPageMode;
        Doc().settings.importFlags2 = kLazy;
        ASSERT_NE(State().ImportPageH(1), 0u);
    }
    // Takes a 0-based index without a bounds check, so the page has to exist already.
    TRuzuvAduPage& Page(size_t i) { return *Doc().content.pages[i]; }
    OptionalContent& Layers() { return Doc().Part<OptionalContent>(); }
};

TEST_F(PageContent, BytesOfAnImportedPageAreMaterialisedAndIndexesChecked) {
    ImportLazyPage("[0 0 200 300]", "0 0 m 10 10 l S");
    // Confirms the starting state. Without it, the cleared flag after the next call would not
    // prove that asking for the bytes did the materialising.
    ASSERT_EQ(Page(0).lazyFlags.load() & kPageNotMaterialized, kPageNotMaterialized);
    // Old text in the output string shows whether a call replaces it. Content must not be appended
    // to it, and a failed call must not leave it behind.
    std::string content = "stale";
    ASSERT_TRUE(GetPageContentBytes(Doc(), 0, content));
    EXPECT_EQ(Page(0).lazyFlags.load() & kPageNotMaterialized, 0);
    EXPECT_EQ(content, "0 0 m 10 10 l S\n");
    // The document has one page and indexes start at 0, so 1 is the first value past the end.
    // INT32_MAX also catches a bounds check that adds to the index and overflows.
    for (int32_t bad : {-1, 1, INT32_MAX}) {
        content = "stale";
        EXPECT_FALSE(GetPageContentBytes(Doc(), bad, content)) << bad;
        EXPECT_TRUE(content.empty()) << bad;
        content = "stale";
        EXPECT_FALSE(GetPageRenderContent(Doc(), bad, content)) << bad;
        EXPECT_TRUE(content.empty()) << bad;
    }
}

TEST_F(PageContent, RenderContentOfALazyPageIsItsSourceContent) {
    ImportLazyPage("[0 0 200 300]", "1 0 0 rg 0 0 50 50 re f");
    std::string content;
    // No earlier call has asked for the bytes, so the render path has to obtain the source content
    // of a lazy page by itself.
    ASSERT_TRUE(GetPageRenderContent(Doc(), 0, content));
    EXPECT_EQ(content, "1 0 0 rg 0 0 50 50 re f\n");
}

TEST_F(PageContent, PageWithoutContentGivesEmptyText) {
    ASSERT_NE(Doc().AppendPage(), 0u);
    // Removes the content from an existing page. This counts as success with empty text, unlike a
    // bad index, which returns false.
    Page(0).DropContent();
    std::string content = "stale";
    EXPECT_TRUE(GetPageContentBytes(Doc(), 0, content));
    EXPECT_TRUE(content.empty());
    EXPECT_TRUE(GetPageRenderContent(Doc(), 0, content));
    EXPECT_TRUE(content.empty());
}

TEST_F(PageContent, RenderContentLeavesOutWhatTheDefaultConfigurationHides) {
    ASSERT_NE(Doc().AppendPage(), 0u);
    // One group starts on and the other off. With them the membership entries below cover modes 0
    // to 3, and whether each section is drawn follows from these two states alone.
    const int32_t shown = Layers().CreateOCG("shown", true);
    const int32_t hidden = Layers().CreateOCG("hidden", false);
    const int32_t anyOn = Layers().CreateOCMD(3, {shown, hidden});  // AnyOn: shown
    const int32_t allOn = Layers().CreateOCMD(1, {shown, hidden});  // AllOn: hidden
    const int32_t allOff = Layers().CreateOCMD(0, {hidden});        // AllOff: shown
    const int32_t anyOff = Layers().CreateOCMD(2, {shown});         // AnyOff: hidden
    struct Section {
        int32_t handle;
        const char* text;
        bool drawn;
    };
    const Section sections[] = {{shown, "(shown) Tj", true},   {hidden, "(hidden) Tj", false},
                                {anyOn, "(anyOn) Tj", true},   {allOn, "(allOn) Tj", false},
                                {allOff, "(allOff) Tj", true}, {anyOff, "(anyOff) Tj", false}};
    // The writer is fetched once and used for all sections, so the layer calls must put their
    // markers into this same content, around the text written between them.
    RuzuvAduContent* writer = Doc().EnsureCurrentContent();
    for (const Section& s : sections) {
        ASSERT_TRUE(Layers().BeginLayer(s.handle)) << s.text;
        writer->WriteRaw(s.text);
        ASSERT_TRUE(Layers().EndLayer()) << s.text;
    }
    std::string raw, drawn;
    // The plain bytes keep every section, hidden or not; only the render content is filtered.
    // Checking both shows that hiding does not alter the page itself.
    ASSERT_TRUE(GetPageContentBytes(Doc(), 0, raw));
    ASSERT_TRUE(GetPageRenderContent(Doc(), 0, drawn));
    for (const Section& s : sections) {
        EXPECT_NE(raw.find(s.text), std::string::npos) << s.text;
        EXPECT_EQ(drawn.find(s.text) != std::string::npos, s.drawn) << s.text;
    }
    // Turning the hidden group on shows its section again.
    ASSERT_TRUE(Layers().SetOCGStateH(hidden, true));
    // Visibility is worked out anew on each call. With both groups on, allOn now holds and
    // appears, while allOff, whose single member has just been turned on, no longer holds and
    // disappears.
    ASSERT_TRUE(GetPageRenderContent(Doc(), 0, drawn));
    EXPECT_NE(drawn.find("(hidden) Tj"), std::string::npos);
    EXPECT_NE(drawn.find("(allOn) Tj"), std::string::npos);
    EXPECT_EQ(drawn.find("(allOff) Tj"), std::string::npos);
}

TEST_F(PageContent, WholePageViewKeepsTheSourceMediaBoxOfImportedPages) {
    struct Case {
        const char* mediaBox;
        // Origin followed by width and height, not two corners: [-50 0 150 300] becomes {-50, 0,
        // 200, 300}, since 150 - (-50) = 200.
        std::array<double, 4> view;
    };
    const Case cases[] = {
        {"[100 100 300 400]", {100, 100, 200, 300}},
        {"[0 0 200 300]", {0, 0, 200, 300}},
        {"[-50 0 150 300]", {-50, 0, 200, 300}},
    };
    for (const Case& c : cases) {
        Open(OnePageFile(c.mediaBox, "0 0 m S"));
        Doc().settings.importFlags = kPageMode;
        ASSERT_NE(State().ImportPageH(1), 0u) << c.mediaBox;
        // The newest page is looked up from the page count, so the case does not depend on how
        // many pages the document already holds.
        const int32_t last = static_cast<int32_t>(Doc().content.pages.size()) - 1;
        EXPECT_EQ(WholePageViewBox(Doc(), last), c.view) << c.mediaBox;
        // The view is read while the source is still open; it is closed here before the next case
        // opens its own file.
        State().CloseImportInternal();
    }
    ASSERT_NE(Doc().AppendPage(), 0u);
    const int32_t authored = static_cast<int32_t>(Doc().content.pages.size()) - 1;
    const TRuzuvAduPage& page = Page(static_cast<size_t>(authored));
    // A page made in the document has no source media box, so its view starts at 0, 0 and takes
    // the page's own size. Indexes outside the document give an all-zero box instead of an error.
    EXPECT_EQ(WholePageViewBox(Doc(), authored), (std::array<double, 4>{0, 0, page.width, page.height}));
    EXPECT_EQ(WholePageViewBox(Doc(), authored + 1), (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_EQ(WholePageViewBox(Doc(), -1), (std::array<double, 4>{0, 0, 0, 0}));
}

// Pixels named by one letter each, so a picture reads as rows of letters.
std::string Pixels(const std::string& letters) {
    std::string out;
    // Each letter fills all three bytes of its pixel. That makes pictures readable but hides a
    // mix-up of bytes inside a pixel, which the separate check with six different bytes catches.
    for (char c : letters) out.append(3, c);
    return out;
}

TEST(RotateRGB, TurnsByQuarterTurns) {
    struct Case {
        const char* name;
        std::string src;  // letters, rows from the top
        int32_t w, h, angle;
        std::string dst;
        int32_t nw, nh;
    };
    // Angles count clockwise and wrap at 360, so 450 acts as 90 and -90 as 270. A quarter turn
    // swaps the sizes: 3x2 by 90 becomes 2x3, and its first row is the left column read upwards, D
    // then A.
    const Case cases[] = {
        {"2x1 by 90: A on top of B", "AB", 2, 1, 90, "AB", 1, 2},
        {"2x1 by 270: B on top of A", "AB", 2, 1, 270, "BA", 1, 2},
        {"2x1 by 180", "AB", 2, 1, 180, "BA", 2, 1},
        {"0 copies", "ABCDEF", 3, 2, 0, "ABCDEF", 3, 2},
        {"360 copies", "ABCDEF", 3, 2, 360, "ABCDEF", 3, 2},
        {"-360 copies", "ABCDEF", 3, 2, -360, "ABCDEF", 3, 2},
        // ABC / DEF turned clockwise: DA / EB / FC.
        {"3x2 by 90", "ABCDEF", 3, 2, 90, "DAEBFC", 2, 3},
        {"450 is 90", "ABCDEF", 3, 2, 450, "DAEBFC", 2, 3},
        // Counter-clockwise: CF / BE / AD.
        {"3x2 by 270", "ABCDEF", 3, 2, 270, "CFBEAD", 2, 3},
        {"-90 is 270", "ABCDEF", 3, 2, -90, "CFBEAD", 2, 3},
        {"45 turns like 270", "ABCDEF", 3, 2, 45, "CFBEAD", 2, 3},
        {"3x2 by 180", "ABCDEF", 3, 2, 180, "FEDCBA", 3, 2},
    };
    for (const Case& c : cases) {
        // Rows are packed without padding, so a 3x2 picture takes exactly 3 * 2 * 3 = 18 bytes.
        const std::string src = Pixels(c.src);
        std::string dst = "junk";
        int32_t nw = 0, nh = 0;
        RotateRGB(reinterpret_cast<const uint8_t*>(src.data()), c.w, c.h, c.angle, dst, nw, nh);
        EXPECT_EQ(dst, Pixels(c.dst)) << c.name;
        EXPECT_EQ(nw, c.nw) << c.name;
        EXPECT_EQ(nh, c.nh) << c.name;
    }
    // The three bytes of a pixel travel together.
    const std::string rgb = "\x01\x02\x03\x04\x05\x06";
    std::string dst;
    int32_t nw = 0, nh = 0;
    // Reversing the buffer byte by byte would give 06 05 04 03 02 01. The half turn has to swap
    // whole pixels and keep the order within each.
    RotateRGB(reinterpret_cast<const uint8_t*>(rgb.data()), 2, 1, 180, dst, nw, nh);
    EXPECT_EQ(dst, std::string("\x04\x05\x06\x01\x02\x03"));
}

TEST(RotateRGB, NoPixelsGiveAnEmptyPictureOfTheSameSize) {
    const std::string src = Pixels("ABCD");
    const auto* p = reinterpret_cast<const uint8_t*>(src.data());
    struct Case {
        const uint8_t* src;
        int32_t w, h;
    };
    for (const Case& c : {Case{p, 0, 2}, Case{p, 2, 0}, Case{p, -2, 2}, Case{nullptr, 2, 2}}) {
        std::string dst = "junk";
        int32_t nw = 7, nh = 7;
        // A turn by 90 normally swaps width and height, but with nothing to turn the sizes come
        // back as passed, even the negative one. The preset 7 shows that both outputs are really
        // written.
        RotateRGB(c.src, c.w, c.h, 90, dst, nw, nh);
        EXPECT_TRUE(dst.empty());
        EXPECT_EQ(nw, c.w);
        EXPECT_EQ(nh, c.h);
    }
}

// Whether another thread can take the locks a drain of pending annotations
// takes, without waiting.
struct OtherThreadLocks {
    bool docExclusive;
    bool docShared;
    bool render;
};

// Runs the probe on a thread of its own, because trying a standard mutex that the calling thread
// already holds is undefined. Waiting for the result keeps the captured document reference valid.
OtherThreadLocks TryFromOtherThread(TRuzuvAduDoc& doc) {
    return std::async(std::launch::async,
                      [&doc] {
                          // Each lock taken is released at once, so the probe leaves nothing held.
                          // The exclusive lock must be gone before the shared attempt, or that
                          // attempt would fail because of the probe itself.
                          OtherThreadLocks r{};
                          if ((r.docExclusive = doc.renderImportLock.try_lock()))
                              doc.renderImportLock.unlock();
                          if ((r.docShared = doc.renderImportLock.try_lock_shared()))
                              doc.renderImportLock.unlock_shared();
                          if ((r.render = VwDocRenderCS().try_lock())) VwDocRenderCS().unlock();
                          return r;
                      })
        .get();
}

TEST_F(PageContent, WholePageRenderScopeLocksOnlyAtTheOutermostRender) {
    // One imported page whose note waits to be imported.
    Open(fixture::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [4 0 R] >>",
                            "<< /Type /Annot /Subtype /Text /Rect [1 1 20 20] /Contents (note) >>"})
             .bytes);
    Doc().settings.importFlags = kPageMode;
    Doc().settings.importFlags2 = static_cast<int>(0x80000000u);  // queue the annotations
    ASSERT_NE(State().ImportPageH(1), 0u);
    // The annotation must still be waiting here; otherwise the drain checks below would pass
    // without testing anything.
    ASSERT_EQ(Page(0).lazyFlags.load() & kPageAnnotsPending, kPageAnnotsPending);
    ASSERT_EQ(RenderDepth(), 0);
    {
        // The locks last as long as this object, so the enclosing block decides when they are
        // released.
        WholePageRenderScope outer(Doc());
        EXPECT_TRUE(outer.Outermost());
        EXPECT_EQ(RenderDepth(), 1);
        OtherThreadLocks held = TryFromOtherThread(Doc());
        EXPECT_FALSE(held.docExclusive);
        EXPECT_TRUE(held.docShared);  // other renders may run beside it
        EXPECT_FALSE(held.render);
        {
            // Nested on the same thread: no second lock, so no self-deadlock
            // on the shared mutex.
            WholePageRenderScope inner(Doc());
            EXPECT_FALSE(inner.Outermost());
            EXPECT_EQ(RenderDepth(), 2);
            // A drain called from inside a render imports nothing.
            EXPECT_EQ(ImportPendingAnnotations(Doc(), 0), 1);
            // The refused drain leaves the work queued for later instead of dropping it.
            EXPECT_EQ(Page(0).lazyFlags.load() & kPageAnnotsPending, kPageAnnotsPending);
        }
        EXPECT_EQ(RenderDepth(), 1);
        // Ending the nested render lowers the depth but must not release what the outer one holds,
        // so another thread is still kept out.
        held = TryFromOtherThread(Doc());
        EXPECT_FALSE(held.docExclusive);
        EXPECT_FALSE(held.render);
    }
    EXPECT_EQ(RenderDepth(), 0);
    const OtherThreadLocks freed = TryFromOtherThread(Doc());
    EXPECT_TRUE(freed.docExclusive);
    EXPECT_TRUE(freed.render);
    // The same drain now runs outside any render: it returns 0 instead of 1, imports the note and
    // clears the flag.
    EXPECT_EQ(ImportPendingAnnotations(Doc(), 0), 0);
    EXPECT_EQ(Page(0).lazyFlags.load() & kPageAnnotsPending, 0);
}

}  // namespace
