// Clipper handles are tokens that never come back: deleting one twice, or
// after a newer one was made, never touches another handle or object.

#include "drawing/gpc_handle.h"

#include <gtest/gtest.h>

#include <vector>

#include "zorva.h"

namespace {

TEST(GpcHandles, StaleDeletesNeverReachNewerHandles) {
    std::vector<void*> old;
    for (int i = 0; i < 50; ++i) {
        void* h = gpcNewGPC();
        ASSERT_NE(h, nullptr);
        gpcDeleteGPC(h);
        gpcDeleteGPC(h);  // a second delete of the same handle does nothing
        old.push_back(h);
    }
    // Fresh handles made after the old ones died, then every old handle
    // deleted once more: the allocator may well reuse the old memory, but
    // none of the new handles may go.
    std::vector<void*> fresh;
    for (int i = 0; i < 50; ++i) fresh.push_back(gpcNewGPC());
    for (void* h : old) gpcDeleteGPC(h);
    for (void* h : fresh) {
        EXPECT_TRUE(zorva::GpcHandleLive(h));
        for (void* o : old) EXPECT_NE(h, o);
    }
    for (void* h : fresh) {
        gpcReset(h);
        gpcDeleteGPC(h);
        EXPECT_FALSE(zorva::GpcHandleLive(h));
    }
}

TEST(GpcHandles, HandlesOfOtherKindsAreIgnored) {
    void* pdf = pdfNewPDF();
    ASSERT_NE(pdf, nullptr);
    int never = 0;
    for (void* h : {static_cast<void*>(nullptr), pdf, static_cast<void*>(&never),
                    reinterpret_cast<void*>(uintptr_t{0xFFFFFFF0})}) {
        gpcDeleteGPC(h);
        gpcReset(h);
        EXPECT_FALSE(zorva::GpcHandleLive(h));
    }
    // The document survived a clipper delete of its handle.
    EXPECT_NE(pdfSetPageWidth(pdf, 300), 0);
    EXPECT_EQ(pdfGetPageWidth(pdf), 300.0);
    pdfDeletePDF(pdf);
}

}  // namespace
