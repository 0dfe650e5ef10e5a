#pragma once

// The values of a document's form fields as form data: FDF (PDF syntax,
// one object, no cross-reference table) or XFDF (its XML form).

#include <string>

namespace zorva {

class TRuzuvAduDoc;

// Writes every named field with its value into out: FDF, or XFDF when xfdf
// is set. Fields keep their place in the field tree (a field under a group
// field or an imported parent is written as its kid), a group of widgets
// is one field, and a multiple selection keeps every value. False, with
// out untouched, when no field has a name to write. Pending imported
// widgets are imported first.
bool SaveFDFDataH(TRuzuvAduDoc& doc, bool xfdf, std::string& out);

}  // namespace zorva
