#pragma once

// The description of one field in one call: a short one (type, rectangle,
// name, colours, checked state, font size, value, tool tip) and a full one
// that adds the look, the flags and lengths, the page and descriptor
// handles of the parent, the kids, a barcode and a signature. Texts point
// into the document's query buffers and live until the next query that
// fills the same buffer. The exports copy these into the host's records.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// The short description; zero where nothing was read.
struct FieldSummary {
    int32_t type = 0;
    double rect[4] = {0, 0, 0, 0};
    uint32_t handle = 0;
    const char* name = nullptr;
    int32_t nameLength = 0;
    int32_t backColorSpace = 0;
    int32_t textColorSpace = 0;
    uint32_t backColor = 0;
    uint32_t borderColor = 0;
    uint32_t textColor = 0;
    int32_t checked = 0;  // -1 checked
    double fontSize = 0;
    const char* value = nullptr;
    int32_t valueLength = 0;
    const char* toolTip = nullptr;
    int32_t toolTipLength = 0;
};

// The full description; zero and null where nothing was read.
struct FieldDetails {
    bool complete = false;  // every member was read, not only rect and handle
    double rect[4] = {0, 0, 0, 0};
    int32_t type = 0;  // the full record's kind: 7 for a type name of no known kind
    uint32_t handle = 0;
    uint32_t backColor = 0;
    uint32_t borderColor = 0;
    uint32_t textColor = 0;
    int32_t borderStyle = 0;
    float borderWidth = 0;
    int32_t checked = 0;  // -1 checked; check boxes and radio buttons only
    int32_t flags = 0;
    double fontSize = 0;
    int32_t highlightMode = 0;
    int32_t textAlign = 0;
    int32_t maxLen = 0;
    int32_t pageNum = -1;
    int32_t pageIndex = 0;
    int32_t optionCount = 0;
    const char* name = nullptr;
    const char* value = nullptr;
    const char* defValue = nullptr;
    const char* toolTip = nullptr;
    const char* mapName = nullptr;
    // Descriptor handles, owned by the document.
    void* const* kids = nullptr;
    int32_t kidCount = 0;
    void* parent = nullptr;
    void* barcode = nullptr;
    void* signature = nullptr;
};

// Field type codes as the short record of a page widget reads them, from
// the type name alone: a check box or radio button reads as a push button.
int32_t PageFieldKindOf(const std::string& ft);

// The short description of a field; false (nothing read) when its type is
// none of the known ones.
bool FillField(TRuzuvAduDoc& doc, uint32_t handle, FieldSummary& out);
// Type, rectangle and name of widget n (from 0) of the open page; its
// handle, 0 (nothing read) when there is no such widget.
uint32_t FillPageField(TRuzuvAduDoc& doc, int32_t n, FieldSummary& out);
// Everything but the descriptors; false (nothing read) for a handle with
// neither a type name nor a known type.
bool FillFieldEx(TRuzuvAduDoc& doc, uint32_t handle, FieldDetails& out);
// The descriptors of a field's barcode, signature, parent (the field itself
// without one) and kids.
void AddFieldExDescriptors(TRuzuvAduDoc& doc, uint32_t handle, FieldDetails& out);
// The full description of widget n of the open page with its parent's
// descriptor; a widget of no type gets only its rectangle and handle. Its
// handle, 0 (nothing read) when there is no such widget.
uint32_t FillPageFieldEx(TRuzuvAduDoc& doc, int32_t n, FieldDetails& out);

}  // namespace zorva
