#pragma once

// The fields above the widgets of an imported page, copied as the source
// holds them: a widget keeps its field, its field keeps its parents, and
// every fully qualified name stays what the source form says.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/pdf_object.h"
#include "import/imported_field_copies.h"

namespace zorva {

class ImportState;
class TRuzuvAduDoc;
class TRuzuvAduPage;
class FormFields;
class ImportedObjects;

class ImportedFieldTree {
public:
    ImportedFieldTree(ImportState& state, TRuzuvAduDoc& doc, bool registerFields,
                      std::vector<std::string>& callNames,
                      std::vector<std::pair<uint32_t, uint32_t>>& calcPairs);

    // Whether one dictionary can be widget and field at once without losing
    // a name: a widget without a parent, or one whose parent is a root field
    // with no other kid and of the two at most one has a name.
    bool StandsAlone(const IPtr<IPdfDict>& widget);
    // Call once per page before its widgets are placed: a page whose widgets
    // were placed from this file before gets fresh copies of their fields.
    void BeginPage(const IPtr<IPdfArray>& annots);
    // Stores copy (the widget's entries without /P, /Popup and /Parent) in
    // the pool under the copy of its field, or of the parent field when the
    // widget is a field of its own, and lists it on page. Returns the pool
    // number.
    uint32_t PlaceWidget(const IPtr<IPdfDict>& widget, uint32_t own, const IPtr<IPdfDict>& copy,
                         int32_t pageIndex, TRuzuvAduPage* page, int32_t position);

private:
    // The pooled copy of the non-terminal source field at ref, with its
    // parents; objNum 0 when ref leads to no dictionary.
    ImportedFieldCopy Ancestor(const IPtr<IPdfObj>& ref, int depth);
    bool StillListed(const ImportedFieldCopy& copy) const;
    // Links a new copy under parent (both ways), or lists it as a root field
    // with a name no other root has.
    uint32_t Attach(const IPtr<IPdfDict>& copy, uint32_t objNum, const ImportedFieldCopy& parent,
                    int32_t pageIndex, bool widget, bool kid);
    ImportedFieldKey Key(uint32_t objNum) const;

    ImportState& state_;
    TRuzuvAduDoc& doc_;
    FormFields& fields_;
    ImportedObjects& pool_;
    ImportedFieldCopies& copies_;
    const bool registerFields_;
    std::vector<std::string>& callNames_;
    std::vector<std::pair<uint32_t, uint32_t>>& calcPairs_;
    std::vector<uint32_t> climbing_;  // source objects on the way up, against parent loops
};

}  // namespace zorva
