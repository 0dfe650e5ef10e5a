#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/compact_list.h"
#include "foundation/pdf_object.h"
#include "foundation/zorva_memory.h"

namespace zorva {

class RuzuvAduContent;
class PdfSourceDoc;
class TRuzuvAduDoc;
struct RetainedImport;

// Bits of TRuzuvAduPage::lazyFlags.
inline constexpr uint8_t kPageNotMaterialized = 1;  // imported content not copied yet
inline constexpr uint8_t kPageAnnotsPending = 2;    // imported annotations queued
// The imported content is still the source's streams as stored, in the pool
// under importedContentObj; it is decoded into the writer on first need.
inline constexpr uint8_t kPageContentStored = 4;

// Page-box slots; slot 0 (the media box) is derived from the page size.
enum PageBox : int { kCropBox = 1, kBleedBox = 2, kTrimBox = 3, kArtBox = 4 };

// A page side PDF readers accept: 3 to 14400 units. /UserUnit makes the
// unit larger; it does not lift these limits on the numbers.
inline bool PageSideValid(double side) { return std::isfinite(side) && side >= 3 && side <= 14400; }

// One page or canvas of a document. Every page is a host handle for as long
// as it lives: it registers itself on construction and leaves on destruction.
class TRuzuvAduPage : public ZObject {
public:
    TRuzuvAduPage(double width, double height);
    ~TRuzuvAduPage() override;
    TRuzuvAduPage(const TRuzuvAduPage&) = delete;
    TRuzuvAduPage& operator=(const TRuzuvAduPage&) = delete;

    // The page's own writer, created empty on first use; imported pages are
    // materialised first so later appends follow their content. Handing the
    // writer out for writing counts as a change of the page.
    RuzuvAduContent* EnsureContent();
    // The writer, created when absent, without materialising: for the import
    // code that fills a page from its source.
    RuzuvAduContent* EnsureOwnContent();
    // The writer if one exists, without creating or materialising anything.
    RuzuvAduContent* Content() const { return content_.get(); }
    // Forgets the writer, so a page without content stays without a stream.
    void DropContent();
    // The pool number of the imported resources (0 for none), the page
    // materialised first.
    uint32_t ImportedResLocal();

    // True while the imported content is kept as stored in the pool.
    bool ContentStored() const {
        return (lazyFlags.load(std::memory_order_acquire) & kPageContentStored) != 0 &&
               importedContentObj != 0;
    }

    void UseFont(const std::string& alias) { AddOnce(fontAliases, alias); }
    void UseImage(const std::string& alias) { AddOnce(imageAliases, alias); }
    void UsePS(const std::string& alias) { AddOnce(psAliases, alias); }
    void UseTemplate(const std::string& alias) { AddOnceList(templateAliases, alias); }
    void UseOCG(const std::string& alias) { AddOnce(ocgAliases, alias); }
    void UseColorSpace(const std::string& alias) { AddOnce(colorSpaceAliases, alias); }
    void UseShading(const std::string& alias) { AddOnce(shadingAliases, alias); }
    void UsePattern(const std::string& alias) { AddOnce(patternAliases, alias); }
    void UseExtGState(const std::string& alias) { AddOnce(extGStateAliases, alias); }

    // Rotation brought into 0..359.
    int NormalizedRotation() const { return ((rotation % 360) + 360) % 360; }
    bool HasBox(int slot) const { return slot > 0 && slot < 5 && boxSet[static_cast<size_t>(slot)]; }

    // Raised by every change to the page's content, resources or
    // annotations, so whatever was derived from the page can tell it is stale.
    uint64_t ChangeCount() const { return changeCount_.load(std::memory_order_relaxed); }
    void NoteChange() { changeCount_.fetch_add(1, std::memory_order_relaxed); }

    // Members are grouped by size, so that the record of a page, of which a
    // document may hold very many, carries no padding.
    double width;
    double height;
    std::array<double, 4> sourceMediaBox{0, 0, 0, 0};
    TRuzuvAduDoc* ownerDoc = nullptr;  // set for pages imported lazily or keeping content stored
    // The document whose page list holds the page (null for canvases), so
    // exports that take a page handle can tell that document why they fail.
    TRuzuvAduDoc* listedIn = nullptr;
    // Pages taken from an import file.
    PdfSourceDoc* importSource = nullptr;      // not owned
    RetainedImport* retainedImport = nullptr;  // not owned; serves the page after its file closed
    uint64_t importedContentLength = 0;        // bytes of content that came from the source
    uint32_t importedResObj = 0;               // pool number of the copied /Resources; 0 none
    uint32_t importedContentObj = 0;           // pool number of the stored content (kPageContentStored)
    int32_t sourcePageIndex = -1;              // 0-based page of the import file
    int32_t rotation = 0;
    int32_t structParents = -1;
    int32_t separationInfo = 0;  // Separation colour-space handle of /SeparationInfo; 0 none
    int32_t editMark = 1;
    // kPageNotMaterialized, kPageAnnotsPending, kPageContentStored; tested
    // without a lock before the materialisation takes one.
    std::atomic<uint8_t> lazyFlags{0};
    uint8_t boxOffset = 0;
    uint8_t imported = 0;
    uint8_t importedContentKept = 0;  // imported content drawn from its streams as stored, not decoded
    std::array<uint8_t, 5> boxSet{};
    // Most pages use few kinds of resource: the lists cost a pointer each
    // until they hold a name.
    CompactVector<std::string> fontAliases;
    CompactVector<std::string> imageAliases;
    CompactVector<std::string> psAliases;
    std::vector<std::string> templateAliases;
    CompactVector<std::string> ocgAliases;
    CompactVector<std::string> colorSpaceAliases;
    CompactVector<std::string> shadingAliases;
    CompactVector<std::string> patternAliases;
    CompactVector<std::string> extGStateAliases;
    // Imported dictionaries listed in /Annots without an annotation record
    // (pooled widget kids, template copies): pool numbers, and at the same
    // index each one's position in its source page's /Annots.
    CompactVector<uint32_t> kidObjs;
    CompactVector<int32_t> kidObjSourcePos;
    CompactString tabOrder;
    PageBoxSlots boxes;  // x1, y1, x2, y2 per slot
    // Viewport dictionaries in creation order, written as the page's /VP.
    CompactVector<IPtr<IPdfDict>> viewports;

private:
    // Adds name unless present; a new resource is a change of the page.
    void AddOnce(CompactVector<std::string>& list, const std::string& name);
    void AddOnceList(std::vector<std::string>& list, const std::string& name);

    std::unique_ptr<RuzuvAduContent> content_;
    std::atomic<uint64_t> changeCount_{0};
};

}  // namespace zorva
