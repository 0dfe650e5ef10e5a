#pragma once

// Rebuilds cross-reference data from a file's bytes alone: every object
// header, the members of the object streams found, and a trailer found or made.

#include <memory>

#include "reader/xref_table.h"

namespace zorva {

// Null without a stream, for fewer than 8 bytes or 2 GiB and more, without
// any object header, or when no trailer can be found or made.
std::unique_ptr<XRefTable> RebuildXRefByScan(const IPtr<IPdfStream>& stream);

}  // namespace zorva
