// One object flattened by its running index over the pages.

#include "content/flatten_by_index.h"

#include <cstddef>
#include <vector>

#include "annotations/annotations.h"
#include "content/annot_appearances.h"
#include "document/doc.h"
#include "forms/field_delete.h"
#include "forms/field_flatten.h"
#include "forms/form_fields.h"

namespace zorva {

// One counter runs over both tables and is not reset between pages, so indexes are dense. With two
// authored annotations and one created widget on page 0, indexes 0 and 1 pick the annotations, 2
// the widget, and page 1 starts at 3.
bool FlattenByIndex(TRuzuvAduDoc& doc, int32_t index) {
    if (index < 0) return false;
    const std::vector<Annot>& annots = doc.Part<Annotations>().table;
    FormFields& fields = doc.Part<FormFields>();
    const int32_t pageCount = static_cast<int32_t>(doc.content.pages.size());
    int32_t counter = 0;
    for (int32_t page = 0; page < pageCount; ++page) {
        for (size_t i = 0; i < annots.size(); ++i) {
            if (annots[i].page != page || annots[i].imported) continue;
            // The old value is compared, so the first object that qualifies has index 0.
            if (counter++ == index) {
                FlattenOneAnnot(doc, i);
                return true;
            }
        }
        for (size_t i = 0; i < fields.createdFields.size(); ++i) {
            const AcroField& field = fields.createdFields[i];
            if (field.pageIndex != page || !field.hasWidget || !field.fieldDict) continue;
            if (counter++ == index) {
                // field refers into createdFields, so flattening has to finish before the record
                // is erased below.
                FlattenOneField(doc, page, field);
                // As deleting a field does: a group left without widgets goes too.
                EraseCreatedField(doc, i);
                return true;
            }
        }
    }
    return false;
}

}  // namespace zorva
