#pragma once

// Adding an output intent from an ICC profile file, shared by the
// output-intent exports and the file conversion.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorva {

class TRuzuvAduDoc;

// Reads the regular file at path (UTF-8) and adds its profile as an output
// intent whose condition is the profile's description: the intent's index,
// or -1 with the reason under op in the error channel.
int32_t AddOutputIntentFromFile(TRuzuvAduDoc& doc, std::string_view op, const std::string& path);

}  // namespace zorva
