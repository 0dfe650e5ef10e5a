#pragma once

// What the host does with form fields: create them on the open page, find
// them by name, ask their type and full name, set text values and button
// states. The records live in FormFields (form_fields.h); the writer turns
// them into field dictionaries and appearances at save.

#include <cstdint>
#include <string>

#include "foundation/pdf_object.h"

namespace zorva {

class TRuzuvAduDoc;

// Why an operation refused, for the error channel; code 0 when it did not.
struct FieldRefusal {
    int32_t code = 0;
    int32_t flags = 0;
    std::string reason;
    bool Refused() const { return code != 0; }
    // Records an argument refusal; false, for `return why.Refuse(...)`.
    bool Refuse(int32_t errCode, std::string why);
};

// Imports the pending imported widgets when their import is due, so that
// field operations see every field.
void DrainPendingFields(TRuzuvAduDoc& doc);

// ---- Lookup (field_lookup.cpp) ----

// A name a host looks a field up by: its characters, and the bytes of an
// 8-bit name (hasBytes), which also match a /T stored as those bytes.
struct FieldNameQuery {
    std::u16string text;
    std::string bytes;
    bool hasBytes = false;
};
// The query of an 8-bit (Windows-1252) name and of a UTF-16 name.
FieldNameQuery FieldNameQueryA(const std::string& name);
FieldNameQuery FieldNameQueryW(const std::u16string& name);
// The first field whose fully qualified name is the query's (when it holds a
// "."), else the first created field (by its own or its group's /T), then
// the first imported field that is no widget kid, whose partial name it is.
// Names are read as PDF text (PDFDocEncoding, or UTF-16BE or UTF-8 after
// their marks). 0 none. Pending imported widgets are imported first.
uint32_t FindFieldByNameH(TRuzuvAduDoc& doc, const FieldNameQuery& query);
// The same for a name given as a PDF text string.
uint32_t FindFieldByNameH(TRuzuvAduDoc& doc, const std::string& name);
// The dotted name from the root down, each part read as PDF text.
std::u16string FullFieldName(TRuzuvAduDoc& doc, uint32_t handle);
// FullFieldName kept in the document until the next call; its length in
// 16-bit units.
int32_t GetFullyQualifiedFieldNameH(TRuzuvAduDoc& doc, uint32_t handle, const uint16_t*& out);
// Counts: every field (created fields, groups, imported fields that are no
// widget kids), and the widgets on one page.
int32_t FieldCountH(TRuzuvAduDoc& doc);
int32_t PageFieldCountH(TRuzuvAduDoc& doc, int32_t page);

// ---- Values and states (field_values.cpp) ----

// The first key of the widget's normal appearances other than Off, else
// its /AS unless that is Off; empty none.
std::string WidgetOnStateName(TRuzuvAduDoc& doc, const IPtr<IPdfDict>& widget);
// Writes /V (and /DV when given, /Q for align 1 or 2) into the field that
// owns the value: an imported kid's parent, a created widget's group.
// Buttons and signature fields are refused.
bool SetTextFieldValue(TRuzuvAduDoc& doc, uint32_t handle, const std::string& value, const std::string& def,
                       int32_t align, FieldRefusal& why);
// Switches a check box or radio button: /V of the field that owns the
// value, /AS of each of its widgets. Other kinds are refused.
bool SetCheckBoxStateH(TRuzuvAduDoc& doc, uint32_t handle, bool checked, FieldRefusal& why);
bool SetCheckBoxDefStateH(TRuzuvAduDoc& doc, uint32_t handle, bool checked, FieldRefusal& why);
// Gives a created check box or radio button the value named (empty means
// Off): a grouped widget's group takes it as /V and each widget of the
// group shows its on state when /V names it, else Off; a lone widget takes
// it as /V and /AS. False for a handle of no created button of those kinds.
bool SetCreatedBtnValueH(TRuzuvAduDoc& doc, uint32_t handle, const std::string& value);
// The imported-button part of SetCheckBoxStateH.
bool SetImportedBtnState(TRuzuvAduDoc& doc, uint32_t handle, bool on);
// Marks an imported field and its widgets for a new appearance at save.
void MarkImportedFieldAPDirty(TRuzuvAduDoc& doc, uint32_t handle);
// The MaxLen a field has or inherits; 0 none.
int32_t GetMaxFieldLenH(TRuzuvAduDoc& doc, uint32_t handle);

// ---- Creation (field_creators.cpp) ----
// Each answers the new handle, -1 for a widget narrower or lower than 4,
// 0 when refused (why says so). Coordinates are the host's page units.

int32_t AddTextField(TRuzuvAduDoc& doc, const std::string& name, bool multiLine, int32_t maxLen, double x,
                     double y, double width, double height, int32_t parent, FieldRefusal& why);
int32_t CreateBarcodeFieldH(TRuzuvAduDoc& doc, const std::string& name, double x, double y, double width,
                            double height, const std::string& caption, FieldRefusal& why);
int32_t AddPushButton(TRuzuvAduDoc& doc, const std::string& name, const std::string& caption, double x,
                      double y, double width, double height, FieldRefusal& why);
int32_t AddCheckBox(TRuzuvAduDoc& doc, const std::string& name, const std::string& exportValue, bool checked,
                    double x, double y, double width, double height, int32_t parent, FieldRefusal& why);
int32_t AddRadioButton(TRuzuvAduDoc& doc, const std::string& name, const std::string& exportValue,
                       bool checked, double x, double y, double width, double height, int32_t parent,
                       FieldRefusal& why);
int32_t AddChoiceField(TRuzuvAduDoc& doc, const std::string& name, bool combo, bool sorted, double x, double y,
                       double width, double height, FieldRefusal& why);
int32_t CreateGroupFieldH(TRuzuvAduDoc& doc, const std::string& name, int32_t parent, FieldRefusal& why);

// The ZapfDingbats character of a check-box character code.
std::string CheckBoxCharOf(int32_t code);

}  // namespace zorva
