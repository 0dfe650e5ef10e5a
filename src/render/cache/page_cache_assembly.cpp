#include "render/cache/page_cache_assembly.h"

#include <mutex>

#include "document/doc.h"
#include "document/render_sync.h"
#include "render/cache/render_cache.h"
#include "render/page_renderer.h"

namespace zorva {

bool AssemblePageForTile(TRuzuvAduDoc& doc, int32_t pageIndex, const PageAssemblyArgs& args,
                         std::shared_ptr<const std::string>& content,
                         std::shared_ptr<const RenderBundle>& bundle, RenderProgram& program) {
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= doc.content.pages.size()) return false;
    // Assembly materialises lazy pages and reads the document's tables, so
    // two threads must not assemble at once; rendering the result needs no
    // lock.
    std::lock_guard<std::recursive_mutex> renderLock(VwDocRenderCS());
    if (!AssembleRenderResourcesCached(doc, pageIndex, args.hiddenOcgs, args.noImportTextAnnots,
                                       args.noOwnAppearances, content, bundle, &program))
        return false;
    // An entry another caller made without its operators.
    if (!program) program = {ParseRenderProgram(*content), MakeRenderMemo()};
    return true;
}

}  // namespace zorva
