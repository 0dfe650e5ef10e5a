#include "document/render_sync.h"

#include <utility>

#include "document/doc.h"

namespace zorva {

int& RenderDepth() {
    thread_local int depth = 0;
    return depth;
}

std::recursive_mutex& VwDocRenderCS() {
    static std::recursive_mutex lock;
    return lock;
}

WholePageRenderScope::WholePageRenderScope(TRuzuvAduDoc& doc)
    : outermost_(RenderDepth() == 0),
      depth_(),
      docLock_(outermost_ ? std::shared_lock<std::shared_mutex>(doc.renderImportLock)
                          : std::shared_lock<std::shared_mutex>()),
      renderLock_(outermost_ ? std::unique_lock<std::recursive_mutex>(VwDocRenderCS())
                             : std::unique_lock<std::recursive_mutex>()) {}

void RenderCacheSlot::SetInvalidator(std::function<void()> invalidate) {
    std::lock_guard guard(mutex_);
    invalidate_ = std::move(invalidate);
}

void RenderCacheSlot::Invalidate() {
    std::lock_guard guard(mutex_);
    if (invalidate_) invalidate_();
}

void InvalidateRenderCache(TRuzuvAduDoc& doc) { doc.Part<RenderCacheSlot>().Invalidate(); }

}  // namespace zorva
