#pragma once

// Filling the document's form fields from FDF data: the bytes are read as a
// PDF file (one without cross-reference data goes through the reader's
// repair scan, as the library's own FDF export writes none), the field tree
// under the catalog's /FDF /Fields is walked, and each value goes to the
// document field of the same name.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/pdf_object.h"

namespace zorva {

class TRuzuvAduDoc;
class PdfSourceDoc;

// Fills the fields from the FDF bytes. True when the data has a /Fields
// array, whether or not any field matched; false with the reason for the
// host otherwise, and then the document is unchanged.
bool ImportFDFData(TRuzuvAduDoc& doc, const std::string& bytes, std::string& reason);

// The walk over one FDF field tree. Document fields are found by their full
// dotted name first, and by their partial name only when no other field
// shares it, through an index made once per import, so that a value costs
// the same however many fields the form has.
class FdfFieldWalk {
public:
    // Levels of /Kids followed below a field of /Fields; deeper ones are
    // skipped, so hostile nesting cannot exhaust the stack.
    static constexpr int kMaxDepth = 32;

    FdfFieldWalk(TRuzuvAduDoc& doc, PdfSourceDoc& source);
    // Applies the field dictionary and its kids; prefix is the dotted name
    // of its FDF parents, depth how many /Kids levels lie above it.
    void Walk(const IPtr<IPdfObj>& node, const std::string& prefix, int depth);

private:
    void BuildIndex();
    // The field handle a full name and its last part name; 0 none.
    uint32_t Lookup(const std::string& fullName, const std::string& partial) const;
    void Apply(uint32_t handle, const IPtr<IPdfObj>& value, const std::string& text);
    void ApplyButton(uint32_t handle, const std::string& text);
    // The dictionary that holds the field's value, and its (inherited)
    // type; both through the index, as the general lookups scan the field
    // tables on every call.
    IPtr<IPdfDict> ValueDict(uint32_t handle);
    std::string FieldType(uint32_t handle);

    TRuzuvAduDoc& doc_;
    PdfSourceDoc& source_;
    std::unordered_map<std::string, uint32_t> byFullName_;
    // Partial name -> handle, or 0 when more than one field has that name.
    std::unordered_map<std::string, uint32_t> byPartialName_;
    // Record handle -> its position in the created- and imported-field tables.
    std::unordered_map<uint32_t, size_t> createdAt_;
    std::unordered_map<uint32_t, size_t> importedAt_;
    // Field dictionaries met so far: a dictionary listed twice (a /Kids
    // cycle, or a shared kid) is applied once.
    std::unordered_set<const IPdfObj*> visited_;
    std::vector<IPtr<IPdfObj>> held_;
};

}  // namespace zorva
