#pragma once

#include <cstddef>
#include <string>

namespace zorva {

// n bytes from the operating system's random source (file identifiers,
// encryption salts and initialisation vectors). Throws std::runtime_error
// when the source fails.
std::string RandomIV(size_t n);

}  // namespace zorva
