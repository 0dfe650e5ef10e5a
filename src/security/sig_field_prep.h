#pragma once

// The signature field a signing save fills, and the road it takes: a full
// save of the document, or an update appended to its import file.

namespace zorva {

class TRuzuvAduDoc;

// True when the document has a signature field to sign: the first created
// signature field, else (on the full-save road) the first unsigned signature
// field of the import file, which is adopted, else a new invisible field on
// the last page. False for a document without pages and without a field.
bool EnsureAutoSigField(TRuzuvAduDoc& doc);

// True when signing appends an update to the import file: the host asked
// for it, the file is open under an 8-bit name, readable, neither encrypted
// nor repaired.
bool IncrementalSignActive(TRuzuvAduDoc& doc);

}  // namespace zorva
