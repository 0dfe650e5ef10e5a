#pragma once

// Where the page cache gets a page's content and resource bundle, for its
// tiles and for the pages its painter renders: one function, so both paint
// the same page, and both take it from the document's render-resource
// cache, so the tiles of one page assemble it once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/cache/render_cache.h"
#include "render/render_resources.h"

namespace zorva {

class TRuzuvAduDoc;

struct PageAssemblyArgs {
    // Optional-content groups switched off by the view; empty: the layers
    // the document's layer states hide.
    std::vector<uint32_t> hiddenOcgs;
    bool noImportTextAnnots = false;
    bool noOwnAppearances = false;
};

// The content, its parsed operators and the bundle of the page at
// pageIndex, all shared with the cache; all three stages of the bundle
// (document, every imported resource kind, templates). False for an index outside the pages. The
// caller holds the document's render-versus-import lock shared.
bool AssemblePageForTile(TRuzuvAduDoc& doc, int32_t pageIndex, const PageAssemblyArgs& args,
                         std::shared_ptr<const std::string>& content,
                         std::shared_ptr<const RenderBundle>& bundle, RenderProgram& program);

}  // namespace zorva
