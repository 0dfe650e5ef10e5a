#pragma once

// Content of the appearance streams the writer generates for created form
// fields, drawn from the field dictionary alone with /Helv (check boxes and
// radio buttons: forms/check_marks.h).

#include <string>

#include "forms/form_fields.h"
#include "foundation/pdf_object.h"

namespace zorva {

// The size before " Tf" in a default appearance; 0 when there is none.
double DAFontSize0(const std::string& da);

// Normal appearance of a push button: grey bevelled face and the /MK /CA
// caption centred.
std::string PushButtonAppearance(const IPdfDict& field, double w, double h);
// Normal appearance of a signature field without a host-drawn template:
// a grey frame and the word "Signature" sized by the height.
std::string SignatureAppearance(double w, double h);
// Normal appearance of a text or choice field. source holds the value,
// type and flags (the field's group, else the field itself).
std::string TextFieldAppearance(const IPdfDict& field, const IPdfDict& source, double w, double h);

}  // namespace zorva
