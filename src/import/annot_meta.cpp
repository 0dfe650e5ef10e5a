// Stand-in until the metadata harvest lands.
#include "import/annot_meta.h"

#include "import/import_state.h"

namespace zorva {

PackedColor PackedColorOf(PdfSourceDoc*, const IPtr<IPdfObj>&, bool& ok) {
    ok = false;
    return kNoPackedColor;
}

void ImportState::HarvestImportedAnnotMetaH(const IPtr<IPdfDict>&, Annot&) {}
int32_t ImportState::AnnotEmbFileH(uint32_t) { return 0; }

}  // namespace zorva
