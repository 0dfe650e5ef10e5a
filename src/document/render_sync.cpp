/*
 * Keeps a document usable while a thread renders it and controls when it can be freed.
 * LockDocForRender and DeleteDocWhenIdle both pass the deletion gate first, so a render either
 * holds the document's lock before the document leaves the handle table or no longer finds it.
 * WholePageRenderScope serves renders that already have the document, and RenderCacheSlot guards
 * its callback with a mutex of its own.
 */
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

// Nested scopes get empty lock objects, because locking a std::shared_mutex again on a thread that
// already holds it is undefined.
WholePageRenderScope::WholePageRenderScope(TRuzuvAduDoc& doc)
    : outermost_(RenderDepth() == 0),
      depth_(),
      docLock_(outermost_ ? std::shared_lock<std::shared_mutex>(doc.renderImportLock)
                          : std::shared_lock<std::shared_mutex>()),
      renderLock_(outermost_ ? std::unique_lock<std::recursive_mutex>(VwDocRenderCS())
                             : std::unique_lock<std::recursive_mutex>()) {}

std::shared_mutex& DocDeletionGate() {
    static std::shared_mutex gate;
    return gate;
}

TRuzuvAduDoc* LockDocForRender(const void* handle, std::shared_lock<std::shared_mutex>& lock) {
    std::shared_lock<std::shared_mutex> gate(DocDeletionGate());
    TRuzuvAduDoc* doc = ResolveHandleAs<TRuzuvAduDoc>(handle);
    if (!doc) return nullptr;
    // The gate is still held here; releasing it earlier would let deletion slip in between the
    // lookup and this lock.
    lock = std::shared_lock<std::shared_mutex>(doc->renderImportLock);
    return doc;
}

void DeleteDocWhenIdle(const void* handle, TRuzuvAduDoc& doc) {
    {
        // The gate is dropped before the wait below, so lookups of other documents are not held up
        // by a long render.
        std::unique_lock<std::shared_mutex> gate(DocDeletionGate());
        GHandleTable()->Unregister(handle);
    }
    // A render that found the document before it left the table holds this
    // lock shared until it ends.
    { std::unique_lock<std::shared_mutex> wait(doc.renderImportLock); }
    // The wait lock had to end first: its mutex is part of doc, and destroying a held mutex is
    // undefined.
    delete &doc;
}

void RenderCacheSlot::SetInvalidator(std::function<void()> invalidate) {
    std::lock_guard guard(mutex_);
    invalidate_ = std::move(invalidate);
}

// The callback runs under mutex_, so it cannot be replaced halfway, but it must not call back into
// this slot, whose mutex is not recursive.
void RenderCacheSlot::Invalidate() {
    std::lock_guard guard(mutex_);
    if (invalidate_) invalidate_();
}

void InvalidateRenderCache(TRuzuvAduDoc& doc) { doc.Part<RenderCacheSlot>().Invalidate(); }

}  // namespace zorva
