/*
 * Reads the size, boxes, rotation and structure entries of a source page and sets them on a
 * document page. The size is set from a box the caller passes in, and it falls back to fixed
 * sides. The other attributes are copied only where the source page has them, so the page
 * otherwise keeps the values it had.
 */
#include "import/page_attributes.h"

#include "document/page.h"
#include "foundation/checked_int.h"
#include "import/import_flags.h"
#include "reader/source_doc.h"

namespace zorva {

std::array<double, 4> SourceMediaBox(PdfSourceDoc& source, const IPtr<IPdfDict>& page) {
    std::array<double, 4> box{0, 0, 612, 792};
    IPtr<IPdfArray> media = DynamicIPtrCast<IPdfArray>(source.DerefKey(page, "MediaBox"));
    // Read into a separate array so that a failed read cannot leave the default box half
    // overwritten.
    std::array<double, 4> stored{};
    if (media && media->Count() == 4 && source.BoxNumbers(media, stored)) box = stored;
    return box;
}

std::optional<int32_t> SourceRotation(PdfSourceDoc& source, const IPtr<IPdfDict>& page) {
    IPtr<IPdfObj> rotate = source.DerefKey(page, "Rotate");
    if (!rotate) return std::nullopt;
    const int64_t r = PdfGetInt(rotate, 0);
    // C++ remainders keep the sign, hence the second step: -90 gives -90, then 270, and 450 gives
    // 90, then 450, then 90.
    return static_cast<int32_t>(((r % 360) + 360) % 360);
}

void SetImportedSize(TRuzuvAduPage& page, const std::array<double, 4>& box) {
    const double width = box[2] - box[0];
    const double height = box[3] - box[1];
    // Each side falls back on its own. A box of 10, 20, 622, 812 gives 612 by 792 and sets
    // boxOffset, while swapped x corners give a negative width and so 595.
    page.width = width > 0 ? width : 595;
    page.height = height > 0 ? height : 842;
    page.sourceMediaBox = box;
    page.boxOffset = box[0] != 0 || box[1] != 0;
}

void CopySourcePageAttributes(PdfSourceDoc& source, const IPtr<IPdfDict>& sourcePage, TRuzuvAduPage& page,
                              uint32_t importFlags) {
    if (!sourcePage) return;
    static constexpr struct {
        const char* key;
        int slot;
    } kBoxes[] = {{"CropBox", kCropBox}, {"BleedBox", kBleedBox}, {"TrimBox", kTrimBox}, {"ArtBox", kArtBox}};
    for (const auto& [key, slot] : kBoxes) {
        IPtr<IPdfArray> box = DynamicIPtrCast<IPdfArray>(source.DerefKey(sourcePage, key));
        std::array<double, 4> stored{};
        if (!box || box->Count() != 4 || !source.BoxNumbers(box, stored)) continue;
        // Kept at single precision, as boxes the host sets are.
        for (int32_t i = 0; i < 4; ++i)
            page.boxes[slot][i] = static_cast<float>(stored[static_cast<size_t>(i)]);
        // Set only after all four numbers were read, so a malformed box leaves both the slot and
        // its mark alone.
        page.boxSet[slot] = 1;
    }
    if (const std::optional<int32_t> rotation = SourceRotation(source, sourcePage)) page.rotation = *rotation;
    if (importFlags & kImportStructure) {
        // A value that is not an integer or does not fit 32 bits is stored as -1.
        if (IPtr<IPdfObj> parents = source.DerefKey(sourcePage, "StructParents"))
            page.structParents = TryCast<int32_t>(PdfGetInt(parents, -1)).value_or(-1);
        const std::string tabs = PdfGetName(source.DerefKey(sourcePage, "Tabs"));
        if (!tabs.empty()) page.tabOrder = tabs;
    }
}

}  // namespace zorva
