#pragma once

// What rendering and the import of pending annotations agree on: the
// thread's render nesting depth, the process-wide render lock and the
// document's render-resource cache, which an import must empty.

#include <functional>
#include <mutex>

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
