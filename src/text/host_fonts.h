#pragma once

// The document's view of the host's font files: one scan of the font
// folders, shared by every font request of the document and dropped with
// it, so that a long document does not walk the font tree per request and
// the next document sees fonts installed meanwhile.

#include "document/doc_component.h"
#include "fonts/host_font_search.h"

namespace zorva {

class TRuzuvAduDoc;

class HostFonts final : public DocComponent {
public:
    explicit HostFonts(TRuzuvAduDoc&) {}
    void OnReset() override { scan = HostFontScan(); }

    HostFontScan scan;
};

}  // namespace zorva
