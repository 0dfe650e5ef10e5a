#pragma once

// What rendering and the import of pending annotations agree on: the
// thread's render nesting depth, the process-wide render lock and the
// document's render-resource cache, which an import must empty.

#include <functional>
#include <mutex>
#include <shared_mutex>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

// The calling thread's render nesting counter: above 0 while a render runs
// on the thread.
int& RenderDepth();

// Raises the thread's render depth for its lifetime.
class RenderDepthScope {
public:
    RenderDepthScope() { ++RenderDepth(); }
    ~RenderDepthScope() { --RenderDepth(); }
    RenderDepthScope(const RenderDepthScope&) = delete;
    RenderDepthScope& operator=(const RenderDepthScope&) = delete;
};

// The process-wide recursive render lock, made on first use. Document
// rendering holds it while it renders; a drain of pending annotations holds
// it while it adds annotations.
std::recursive_mutex& VwDocRenderCS();

// What every render of a whole page holds for its lifetime, so a drain of
// pending annotations cannot change the page under it: the raised render
// depth and, for the outermost render on the thread, the document's
// render-versus-import lock shared and the process render lock, taken in
// that order (the drain's order) and released in reverse. A render nested
// on the same thread takes no lock again.
class WholePageRenderScope {
public:
    explicit WholePageRenderScope(TRuzuvAduDoc& doc);
    WholePageRenderScope(const WholePageRenderScope&) = delete;
    WholePageRenderScope& operator=(const WholePageRenderScope&) = delete;
    // Whether this scope took the locks (the render is the outermost one).
    bool Outermost() const { return outermost_; }

private:
    // Read before the depth is raised; the members below depend on it.
    bool outermost_;
    RenderDepthScope depth_;
    std::shared_lock<std::shared_mutex> docLock_;
    std::unique_lock<std::recursive_mutex> renderLock_;
};

// Held shared while a thread finds a document and takes its
// render-versus-import lock, and exclusively while a document leaves the
// handle table: a document found under it cannot be freed before its lock
// is taken, and deletion then waits for that lock.
std::shared_mutex& DocDeletionGate();

// The document a handle names with its render-versus-import lock taken
// shared into lock, for a render on a thread of the engine's own; null when
// the handle names no document.
TRuzuvAduDoc* LockDocForRender(const void* handle, std::shared_lock<std::shared_mutex>& lock);

// Takes a document out of the handle table and frees it once no render
// holds its render-versus-import lock.
void DeleteDocWhenIdle(const void* handle, TRuzuvAduDoc& doc);

// The document's render-resource cache as the renderer registers it.
class RenderCacheSlot final : public DocComponent {
public:
    explicit RenderCacheSlot(TRuzuvAduDoc&) {}
    // Sets the function that empties the cache; an empty function removes it.
    void SetInvalidator(std::function<void()> invalidate);
    // Empties the cache, when one is registered.
    void Invalidate();

private:
    std::mutex mutex_;
    std::function<void()> invalidate_;
};

// Empties the document's render-resource cache.
void InvalidateRenderCache(TRuzuvAduDoc& doc);

}  // namespace zorva
