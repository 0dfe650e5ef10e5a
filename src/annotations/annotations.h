#pragma once

// The document's annotation table: every record in creation order, the
// handle lookup, the handle counters and the maps that tie imported
// annotations to their sources.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "annotations/annot.h"
#include "document/doc_component.h"
#include "foundation/pdf_object.h"

namespace zorva {

class TRuzuvAduDoc;

// A destination taken out of a copied link or widget: the writer puts
// /Dest [landing page, operands...] into the pooled dictionary when the
// source page landed in the document, and no destination otherwise.
struct ImpDestPatch {
    uint32_t objNum = 0;         // pool number of the copied dictionary
    uint32_t sourcePageObj = 0;  // the destination page's object number in its file
    std::vector<IPtr<IPdfObj>> operands;
    uint32_t importSerial = 0;  // the import file the destination points into
};

class Annotations final : public DocComponent {
public:
    explicit Annotations(TRuzuvAduDoc& doc);
    void OnReset() override;
    // Drops the records of deleted pages and renumbers the others.
    void FollowPages(const std::vector<int32_t>& newIndex) override;

    // The record with that handle, or null. Drains the pending annotation
    // queue of the import first unless a drain is running. The pointer is
    // valid until records are added.
    Annot* FindAnnotH(uint32_t handle);
    // Same lookup without draining; for the drain itself and the writer.
    Annot* FindAnnotNoDrain(uint32_t handle);
    // Appends a record whose handle is set; returns its position.
    size_t Append(Annot&& record);
    // The end of every creator: the record takes the next handle, joins the
    // table and becomes the current annotation. Returns its handle.
    uint32_t AddCreated(Annot&& record);
    // A handle for an imported record from the import counter, skipping
    // handles any record holds.
    uint32_t TakeImportHandle();
    // Raises the creation counter to the import counter when it is lower.
    void SyncCreationCounter();

    bool AddAnnotToPageH(uint32_t page, uint32_t handle);  // page is 1-based
    bool DeleteAnnotH(uint32_t handle);
    bool DeleteAnnotFromPageH(uint32_t page, uint32_t handle);

    std::vector<Annot> table;
    // Next handle of created annotations and fields; starts at 1.
    uint32_t nextHandle = 1;
    uint32_t currentAnnot = 0;
    // Next handle of imported records; starts at 0.
    uint32_t importCounter = 0;
    // Imported annotation in its file (serial << 32 | object number) ->
    // handle of the record made from it; the last copy wins.
    std::unordered_map<uint64_t, uint32_t> sourceAnnots;
    std::vector<ImpDestPatch> destPatches;

    // Document-owned buffers the queries hand out pointers into; each is
    // valid until the next call that fills it.
    std::string authorBuf;
    std::string contentsBuf;
    std::string nameBuf;
    std::string subjectBuf;
    std::string linkUriBuf;
    std::array<std::u16string, 4> wideSlots;  // zero-terminated by std::u16string
    std::string soundBuf;
    std::vector<float> quadPointsBuf;
    std::vector<float> verticesBuf;

private:
    Annot* Lookup(uint32_t handle);
    // Every page that lists the record counts a change: whatever was derived
    // from those pages (render resources, page text) is stale.
    void NotePages(const Annot& a);

    std::unordered_map<uint32_t, size_t> index_;
    size_t indexed_ = 0;
    uint32_t lastIndexed_ = 0;  // handle of the record at indexed_ - 1
    TRuzuvAduDoc& doc_;
};

// Whether a creator may add an annotation: the document's output is open
// and a page is current.
bool CanCreateAnnot(const TRuzuvAduDoc& doc);
// A record as every creator starts it: kind, the current page, subtype.
Annot NewAnnotRecord(const TRuzuvAduDoc& doc, AnnotKind kind, std::string_view subtype);
// Height of the current page, or the page size waiting for the next page
// when no page is current.
double CurrentPageHeight(const TRuzuvAduDoc& doc);
// The PDF rectangle x1, y1, x2, y2 of an API rectangle on the current page:
// top-down coordinates measure from the top, and with visible coordinates
// on (no canvas open) the crop box is the frame. Width and height are taken
// as given, so negative ones give an inverted rectangle.
std::array<double, 4> ComputeAnnotRect(const TRuzuvAduDoc& doc, double x, double y, double width,
                                       double height);
// The rectangle an annotation is written with: the record's, unless a later
// extra entry "Rect" holds at least four numbers (the last such entry wins).
std::array<double, 4> EffectiveAnnotRect(const Annot& annot);

// Key of the per-file maps: import serial and object number.
inline uint64_t SourceObjKey(uint32_t serial, uint32_t objNum) {
    return (static_cast<uint64_t>(serial) << 32) | objNum;
}

}  // namespace zorva
