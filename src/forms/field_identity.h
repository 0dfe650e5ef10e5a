#pragma once

// A field's identity and behaviour: its name, mapping name and tooltip,
// flags, position, maximum length, page, free text entries, checked state,
// text and export values, and the fields the host lists under a submit,
// reset or hide action. Returned texts are the stored bytes and live in
// the document until the next call of the same query.

#include <cstdint>
#include <string>
#include <vector>

#include "document/doc_component.h"
#include "forms/field_ops.h"

namespace zorva {

class TRuzuvAduDoc;

// The texts the field queries hand out, one buffer per query, and the kid
// descriptors of the full field record.
class FieldQueryBuffers final : public DocComponent {
public:
    explicit FieldQueryBuffers(TRuzuvAduDoc&) {}
    void OnReset() override { *this = FieldQueryBuffers(); }

    std::string name, value, defValue, toolTip, mapName, expValue;
    std::string richText;
    std::u16string richTextW;
    // The option read last, as stored and decoded.
    std::string optExpValue, optText;
    std::u16string optExpValueW, optTextW;
    // The data text of the barcode field read last, 8-bit and UTF-16.
    std::string barcodeText;
    std::u16string barcodeTextW;
    // Descriptor handles of the kids the last full field record listed;
    // they die with the document's descriptors at a reset, and so does this.
    std::vector<void*> kidDescriptors;

private:
    FieldQueryBuffers() = default;
};

// /T, /TM and /TU as literal strings of the bytes given. A name is the
// field's partial name: a "." or a name another field of the same parent
// already has is refused. A widget kid's name is its field's.
bool SetFieldNameH(TRuzuvAduDoc& doc, uint32_t handle, const std::string& name, FieldRefusal& why);
bool SetFieldMapNameH(TRuzuvAduDoc& doc, uint32_t handle, const std::string& name, FieldRefusal& why);
bool SetFieldToolTipH(TRuzuvAduDoc& doc, uint32_t handle, const std::string& tip, FieldRefusal& why);
// Length of the text; text is null (and the result 0) for a handle that
// names no field. The name is inherited by imported widget kids.
uint32_t QueryFieldName(TRuzuvAduDoc& doc, uint32_t handle, const char*& text);
uint32_t QueryFieldMapName(TRuzuvAduDoc& doc, uint32_t handle, const char*& text);
uint32_t QueryFieldToolTip(TRuzuvAduDoc& doc, uint32_t handle, const char*& text);

// /Ff as it is inherited; 0 none.
int32_t GetFieldFlagsH(TRuzuvAduDoc& doc, uint32_t handle);
// Adds flags to /Ff, or replaces it; a widget kid's flags are its field's.
bool SetFieldFlagsH(TRuzuvAduDoc& doc, uint32_t handle, int32_t flags, bool replace, FieldRefusal& why);
// Position among all fields (created fields, their groups, imported fields
// that are no widget kids) by handle; -1 for any other handle.
int32_t FieldIndexH(TRuzuvAduDoc& doc, uint32_t handle);
// /TI, the first option a list box shows.
bool SetFieldIndexH(TRuzuvAduDoc& doc, uint32_t handle, uint32_t index, FieldRefusal& why);
bool SetMaxFieldLen(TRuzuvAduDoc& doc, uint32_t handle, int32_t length, FieldRefusal& why);
// Moves a created field to page (from 1); its record goes last.
bool SetFieldPageH(TRuzuvAduDoc& doc, uint32_t handle, int32_t page, FieldRefusal& why);

// Text entries the engine does not interpret (/RV, /DS, /TU, /TM); other
// keys are refused, since writing /FT or /T as text would break the field.
bool IsFreeTextKey(const std::string& key);
std::string GetFieldStringKey(TRuzuvAduDoc& doc, uint32_t handle, const std::string& key);
bool SetFieldStringKey(TRuzuvAduDoc& doc, uint32_t handle, const std::string& key, const std::string& value,
                       FieldRefusal& why);
// The entry as stored, and decoded from PDF text.
const char* GetFormFieldRichTextStringA(TRuzuvAduDoc& doc, uint32_t handle, const std::string& key);
const char16_t* GetFormFieldRichTextStringW(TRuzuvAduDoc& doc, uint32_t handle, const std::string& key);

// Whether a button shows an on state (any state but Off).
bool GetFieldChecked(TRuzuvAduDoc& doc, uint32_t handle);
// /V (a list box's first selection) and /DV as text; false, both null, for
// a handle that names no field.
bool QueryTextFieldValue(TRuzuvAduDoc& doc, uint32_t handle, const char*& value, const char*& defValue);
// The export value: an imported check box's or radio button's on state,
// else the field's value as text.
uint32_t QueryFieldExpValue(TRuzuvAduDoc& doc, uint32_t handle, const char*& text);

// Appends a field to the list of action number action (from 1); the new
// length of that list, 0 for an action number outside the table.
int32_t AddFieldToActionH(TRuzuvAduDoc& doc, int32_t action, uint32_t field, FieldRefusal& why);

}  // namespace zorva
