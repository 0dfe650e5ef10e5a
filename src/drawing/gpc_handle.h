#pragma once

// Clipper handles: tokens of the handle table, so a deleted handle can
// never name a later one, whatever address the allocator hands back.

namespace zorva {

// A new handle; null when none could be made.
void* GpcNewHandle();
// Releases a handle of GpcNewHandle; anything else is ignored.
void GpcDeleteHandle(void* handle);
// Whether the handle names a live clipper handle.
bool GpcHandleLive(const void* handle);

}  // namespace zorva
