#pragma once

// Signature fields: creating them, the appearance template a host draws
// into, the validation mark added when that template closes, and whether a
// field carries a signature.

#include <cstdint>
#include <string>

#include "foundation/pdf_object.h"

namespace zorva {

class TRuzuvAduDoc;
struct FieldRefusal;

// A signature field on the current page: /FT /Sig, no size check, no
// grouping; sets the document's signature-field flag. The handle, or 0
// (why says so).
uint32_t AddSigField(TRuzuvAduDoc& doc, const std::string& name, double x, double y, double width, double height,
                     FieldRefusal& why);

// Opens a template of the signature field's size with the default frame
// and label and leaves it open for the host, with 10-point Helvetica (the
// label's font) as the active font. False (why says so) for a
// handle that names no signature field or a template that cannot be opened.
bool SetSigFieldAP(TRuzuvAduDoc& doc, uint32_t handle, FieldRefusal& why);

// The handle of the signature appearance template when dict is the
// dictionary of the field it was opened for (and one was asked for), else
// 0. The writer turns it into the template's object number.
int32_t SigAPTemplateFor(TRuzuvAduDoc& doc, const IPdfDict* dict);

// Asks for the validation mark in (x, y, width, height) of the signature
// template. False (why says so) unless handle names a field and the sizes
// are above 0.
bool PlaceSigValidateIconH(TRuzuvAduDoc& doc, uint32_t handle, double x, double y, double width, double height,
                           FieldRefusal& why);

// Called right before the current template canvas closes: when it is the
// signature template and a mark is pending, appends the mark to it.
void AppendSigValidationMark(TRuzuvAduDoc& doc);

// A field of type Sig (inherited) whose own dictionary has /V; name gets
// its own partial name /T.
bool FieldIsSignedSigH(TRuzuvAduDoc& doc, uint32_t handle, std::string& name);

}  // namespace zorva
