/*
 * Keeps one atomic flag that threads may set and read without locking; relaxed ordering orders no
 * other memory.
 */
#include "foundation/glyph_settings.h"

#include <atomic>

namespace zorva {

namespace {
std::atomic<bool> g_softGlyphRendering{true};
}  // namespace

bool SoftGlyphRendering() { return g_softGlyphRendering.load(std::memory_order_relaxed); }

void SetSoftGlyphRendering(bool on) { g_softGlyphRendering.store(on, std::memory_order_relaxed); }

}  // namespace zorva
