#pragma once

// Filling the document's form fields from FDF data: the bytes are read as a
// PDF file (one without cross-reference data goes through the reader's
// repair scan, as the library's own FDF export writes none), the field tree
// under the catalog's /FDF /Fields is walked, and each value goes to the
// document field of the same name.

#include <cstddef>
#include <cstdint>
#include <string>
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
// shares it, through one map made per import that also says where each
// field's record sits, so that a value costs the same however many fields
// the form has.
class FdfFieldWalk {
public:
    // Levels of /Kids followed below a field of /Fields; deeper ones are
    // skipped, so hostile nesting cannot exhaust the stack.
    static constexpr int kMaxDepth = 32;

    // listed: the number of entries of /Fields, which sizes the walk's sets.
    FdfFieldWalk(TRuzuvAduDoc& doc, PdfSourceDoc& source, size_t listed);
    // Applies the field dictionary and its kids; prefix is the dotted name
    // of its FDF parents, depth how many /Kids levels lie above it, shared
    // whether the array that lists it is an object of its own, which more
    // than one place may list.
    void Walk(const IPtr<IPdfObj>& node, const std::string& prefix, int depth, bool shared);

private:
    // A document field a name leads to: its handle (0 none) and its record.
    struct Target {
        uint32_t handle = 0;
        bool imported = false;
        size_t pos = 0;
    };
    // What one name finds: the first field of that full name, and the
    // field of that partial name when only one has it.
    struct Named {
        Target full;
        Target partial;
        bool partialShared = false;
    };

    // Names to what they find, in one flat table: its slots (a power of
    // two, at most half in use) hold 1 + a position in the list of names,
    // which keeps them in the order they were added, and a part of the
    // name's hash. A lookup touches one small slot and then, the hash
    // matching, a name near the last one read, as an FDF lists its fields
    // mostly in the form's order, where a map of nodes would touch two
    // scattered nodes per name in a large form.
    class NameTable {
    public:
        void Reserve(size_t names);
        // The entry of name, added when missing; valid until the next add.
        Named& At(const std::string& name);
        const Named* Find(const std::string& name) const;

    private:
        struct Entry {
            size_t hash = 0;
            std::string name;
            Named named;
        };
        // The slot that holds name, or the free slot where it would go.
        size_t SlotOf(const std::string& name, size_t hash) const;
        void Grow(size_t slots);
        struct Slot {
            uint32_t held = 0;  // 0 free
            uint32_t tag = 0;
        };
        static uint32_t TagOf(size_t hash) { return static_cast<uint32_t>(hash >> 32) ^ static_cast<uint32_t>(hash); }
        std::vector<Slot> slots_;
        std::vector<Entry> entries_;
    };

    void BuildIndex();
    Target Lookup(const std::string& fullName, const std::string& partial) const;
    void Apply(const Target& target, const IPtr<IPdfObj>& value, const std::string& text);
    void ApplyButton(const Target& target, const std::string& text);
    // The dictionary that holds the field's value, and its (inherited)
    // type; both from the record itself, as the general lookups search the
    // field tables on every call.
    IPtr<IPdfDict> ValueDict(const Target& target);
    std::string FieldType(const Target& target);

    TRuzuvAduDoc& doc_;
    PdfSourceDoc& source_;
    // One entry per name serves both lookups: a root field's full name is
    // its partial name.
    NameTable byName_;
    // Field dictionaries met so far that could come round again: a
    // dictionary listed twice (a /Kids cycle, or a shared kid) is applied
    // once. A direct dictionary in an array written in its parent is met
    // only when the parent is, so only objects reached by reference, and
    // the direct dictionaries of arrays reached so, are kept.
    std::unordered_set<const IPdfObj*> visited_;
    std::vector<IPtr<IPdfObj>> held_;
};

}  // namespace zorva
