#pragma once

// The document's import state behind a handle, for tests of import code
// inside the library.

#include <cstdint>
#include <string>

#include "document/imported_objects.h"
#include "import/import_state.h"
#include "support/doc_access.h"

namespace testsupport {

// Opens bytes (copied) as the document's import file; false when they are
// not a usable PDF.
inline bool OpenImportBytes(zorva::TRuzuvAduDoc& doc, const std::string& bytes) {
    return zorva::ImportStateOf(doc).OpenImportBufferH(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                       bytes.size());
}

// A document fixture with its import state and pool at hand.
class ImportDocTest : public WithDoc<DocTest> {
protected:
    void Open(const std::string& bytes) { ASSERT_TRUE(OpenImportBytes(Doc(), bytes)); }
    zorva::ImportState& State() { return zorva::ImportStateOf(Doc()); }
    zorva::ImportedObjects& Pool() { return Doc().Part<zorva::ImportedObjects>(); }
};

}  // namespace testsupport
