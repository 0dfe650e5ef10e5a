#pragma once

// The end of the created fields: flattening writes the value of each text
// and choice field (and the mark of each checked check box or radio
// button) into its page as plain content, then the fields go; deleting the
// form drops them without drawing. Imported fields are never touched.

#include <cstdint>

namespace zorva {

class TRuzuvAduDoc;
struct AcroField;

// Draws what a created field shows into the content of the 0-based page:
// the value of a text or choice field on one line in Helvetica (which
// becomes the active font), sized by the field's height; the mark of a
// checked check box or radio button. A field without its own /Rect, a push
// button, a signature field or an empty value draws nothing. Type and
// value are read through the field's group when the widget lacks them.
void FlattenOneField(TRuzuvAduDoc& doc, int32_t page, const AcroField& field);

// Flattens every created field page by page, then deletes the form. The
// current page and the active font are those before the call. The number
// of records handed to FlattenOneField.
int32_t FlattenFormFieldsH(TRuzuvAduDoc& doc);

// Drops every created field and group and what names them: the last
// created field, the signature flag and the pending signature-appearance
// request. Imported fields, annotations and page content stay.
void DeleteAcroFormH(TRuzuvAduDoc& doc);

}  // namespace zorva
