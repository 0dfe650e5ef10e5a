#pragma once

// The step before a save's writer runs. What the file will say is settled
// here, so that the serializer only reads the document.

namespace zorva {

class TRuzuvAduDoc;

// Rebuilds the appearances of changed imported fields, gives the document
// a new file identifier, draws the page decorations
// (once per document), takes this save's clock reading, applies the
// conformance gate, adds the default output intent a claim needs and
// completes the XMP packet for the claims, gives a PDF/VT claim its default
// document-part tree when the host built none, and reads the pages' LGI
// texts into the dictionaries the writer puts in. The document keeps all of
// it.
void PrepareSave(TRuzuvAduDoc& doc);

}  // namespace zorva
