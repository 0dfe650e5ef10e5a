/*
 * Collects the handles of the annotations with subtype Watermark, then deletes them everywhere or
 * from one page.
 */
#include "annotations/watermark_annots.h"

#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/imported_objects.h"

namespace zorva {

void DeleteWatermarkAnnots(TRuzuvAduDoc& doc, int32_t page) {
    ImportPendingAnnotations(doc, 0);
    Annotations& annots = doc.Part<Annotations>();
    // Handles are gathered first, since deleting inside the loop could invalidate its iterators
    // over table.
    std::vector<uint32_t> handles;
    for (const Annot& a : annots.table)
        if (a.subtype == "Watermark") handles.push_back(a.handle);
    for (uint32_t h : handles) {
        if (page == -1)
            annots.DeleteAnnotH(h);
        else
            annots.DeleteAnnotFromPageH(static_cast<uint32_t>(page), h);
    }
}

}  // namespace zorva
