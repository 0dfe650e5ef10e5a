// A handle names one object for the life of the process: once that object
// is gone, no later object answers to it, wherever the allocator puts the
// later one.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "zorva.h"

namespace {

// A new handle with an open document in memory.
void* NewDocument() {
    void* pdf = pdfNewPDF();
    if (pdf) pdfCreateNewPDFA(pdf, "");
    return pdf;
}

// The handle of a DeviceN colour space's descriptor picked by pick.
void* ColorSpaceDescriptor(void* pdf, void* ZorvaColorSpaceObj::*pick) {
    const char* names[] = {"Gold", "Silver"};
    const int32_t cs = pdfCreateDeviceNColorSpace(pdf, names, 2, "{pop pop 0 0 0}", 0);
    ZorvaColorSpaceObj record{};
    if (pdfGetColorSpaceObj(pdf, cs, &record) != -1) return nullptr;
    return record.*pick;
}

// The measure descriptor of a new viewport on a new page.
void* MeasureDescriptor(void* pdf) {
    pdfAppend(pdf);
    if (pdfCreateViewportA(pdf, "Plan", 0, 0, 100, 100) != 1) return nullptr;
    if (pdfCreateRectilinearMeasureA(pdf, 1, "mi", "km", "sq km", 2.5) != 1) return nullptr;
    TViewportInfo viewport{};
    if (pdfGetViewport(pdf, pdfGetPageCount(pdf), 0, &viewport) != -1) return nullptr;
    return viewport.measure;
}

void* NumberFormatDescriptor(void* pdf) {
    TMeasureInfo measure{};
    if (pdfGetMeasureObj(MeasureDescriptor(pdf), &measure) != -1 || measure.xCount != 1) return nullptr;
    return measure.xFormats[0];
}

void* EndDocument(void* pdf, void*) {
    pdfDeletePDF(pdf);
    return NewDocument();
}

// The default page is A4 portrait.
bool HasA4MediaBox(void* page) {
    float box[4] = {};
    return pdfGetPageBBox(page, 4, box) == -1 && box[0] == 0 && box[1] == 0 && box[2] == 595 && box[3] == 842;
}

struct Family {
    const char* name;
    // A new object of the family in the open document pdf: its handle.
    std::function<void*(void* pdf)> make;
    // Ends the object h of pdf; the document the next one is made in.
    std::function<void*(void* pdf, void* h)> end;
    // Exports that succeed on a live handle, each true when it did.
    std::vector<std::function<bool(void*)>> probes;
    // An export that would change or end the object, true when it did; run
    // on the old handle, then the probes must still succeed on the new one.
    std::function<bool(void*)> harm;
};

std::vector<Family> Families() {
    static const float kSmall[4] = {0, 0, 100, 100};
    return {
        {"document",
         [](void* pdf) { return pdf; },
         [](void* pdf, void*) {
             pdfDeletePDF(pdf);
             return NewDocument();
         },
         {[](void* h) { return pdfHaveOpenDoc(h) == -1; }, [](void* h) { return pdfDocumentCount(h) == 1; },
          [](void* h) { return pdfSelectedDocument(h) == 1; }},
         [](void* h) { return pdfDeletePDF(h) != 0; }},
        {"page (deleted from its document)",
         [](void* pdf) {
             pdfAppend(pdf);
             pdfEndPage(pdf);
             return pdfGetPageObject(pdf, 1);
         },
         [](void* pdf, void*) {
             pdfDeletePage(pdf, 1);
             return pdf;
         },
         {HasA4MediaBox},
         [](void* h) { return pdfSetPageBBox(h, 4, kSmall) != 0; }},
        {"page (of a deleted document)",
         [](void* pdf) {
             pdfAppend(pdf);
             pdfEndPage(pdf);
             return pdfGetPageObject(pdf, 1);
         },
         EndDocument,
         {HasA4MediaBox},
         [](void* h) { return pdfSetPageBBox(h, 4, kSmall) != 0; }},
        {"colour-space descriptor (document reset)",
         [](void* pdf) { return ColorSpaceDescriptor(pdf, &ZorvaColorSpaceObj::selfObj); },
         [](void* pdf, void*) {
             pdfCreateNewPDFA(pdf, "");
             return pdf;
         },
         {[](void* h) {
             ZorvaColorSpaceObj record{};
             return pdfGetColorSpaceObjEx(h, &record) == -1 && record.numComps == 2;
         }},
         nullptr},
        {"device-equivalent descriptor",
         [](void* pdf) { return ColorSpaceDescriptor(pdf, &ZorvaColorSpaceObj::alternateObj); },
         EndDocument,
         {[](void* h) {
             ZorvaColorSpaceObj record{};
             return pdfGetColorSpaceObjEx(h, &record) == -1 && record.handle == -1;
         }},
         nullptr},
        {"DeviceN descriptor",
         [](void* pdf) { return ColorSpaceDescriptor(pdf, &ZorvaColorSpaceObj::deviceNObj); },
         EndDocument,
         {[](void* h) {
             ZorvaDeviceNAttributes attributes{};
             return pdfGetDeviceNAttributes(h, &attributes) == -1;
         }},
         nullptr},
        {"measure descriptor",
         MeasureDescriptor,
         EndDocument,
         {[](void* h) {
             TMeasureInfo info{};
             return pdfGetMeasureObj(h, &info) == -1 && info.xCount == 1;
         }},
         nullptr},
        {"number-format descriptor",
         NumberFormatDescriptor,
         EndDocument,
         {[](void* h) {
             TNumberFormatInfo info{};
             return pdfGetNumberFormatObj(h, &info) == -1 && info.convFactor == 2.5f;
         }},
         nullptr},
    };
}

// One family's cycle; its own function so that a failed assertion ends
// only this family's check.
void CheckFamily(const Family& f) {
    void* pdf = NewDocument();
    ASSERT_NE(pdf, nullptr);
    void* old = f.make(pdf);
    ASSERT_NE(old, nullptr);
    for (const auto& probe : f.probes) ASSERT_TRUE(probe(old)) << "a live handle answers";
    pdf = f.end(pdf, old);
    void* fresh = f.make(pdf);
    ASSERT_NE(fresh, nullptr);
    // Equal values would make every check below act on the new object.
    ASSERT_NE(fresh, old) << "the ended object's handle was handed out again";
    for (const auto& probe : f.probes) EXPECT_FALSE(probe(old));
    if (f.harm) {
        EXPECT_FALSE(f.harm(old));
    }
    for (const auto& probe : f.probes) EXPECT_TRUE(probe(fresh)) << "the new object is untouched";
    EXPECT_EQ(pdfDeletePDF(pdf), -1);
}

TEST(StaleHandles, AnEndedObjectsHandleNeverNamesItsSuccessor) {
    for (const Family& f : Families()) {
        SCOPED_TRACE(f.name);
        CheckFamily(f);
    }
}

TEST(StaleHandles, DocumentHandlesAreNeverReissued) {
    std::set<void*> seen;
    for (int i = 0; i < 200; ++i) {
        void* pdf = pdfNewPDF();
        ASSERT_NE(pdf, nullptr);
        ASSERT_TRUE(seen.insert(pdf).second) << "cycle " << i;
        ASSERT_EQ(pdfDeletePDF(pdf), -1);
        EXPECT_EQ(pdfDeletePDF(pdf), 0) << "a second delete fails";
    }
}

}  // namespace
