#pragma once

// The renderer behind the render seam of page output.

namespace zorva {

// Installs the renderer's hooks for the whole process, once. Every export
// path that can reach a render calls it first: a registration made only by a
// static initialiser would be lost from the static library, whose object
// files the linker drops when nothing references them.
void EnsureRenderer();

}  // namespace zorva
