#pragma once

// Large decoded pictures and coefficient planes are written once, front to
// back. In 4 KB pages the first touch of each costs more than the decoding
// into it, so such buffers ask the kernel for huge pages where it grants
// them on request.

#include <cstddef>
#include <string>

namespace zorva {

// Advises huge pages for the whole 2 MB pages inside [data, data + size).
// Advice only: buffers under 4 MB and kernels that decline are left as
// they are.
void AdviseLargePages(void* data, size_t size);

// Reserves size bytes of s (address space only, not memory) and advises
// huge pages for them; for buffers that rows are appended to.
void ReserveLarge(std::string& s, size_t size);

}  // namespace zorva
