#pragma once

// Whether a signature of the import file still covers the whole file.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// 2 when nothing but white space follows the signed range of the named
// signature field (the default signature when fieldName is null), 0 when
// the file was extended after it (a later update), -1 when there is no
// such signature with four /ByteRange numbers and /Contents, no readable
// import file, or a range that does not start at 0 or does not fit the
// file. The signature itself is not checked.
int32_t VerifySigFieldFlagsH(TRuzuvAduDoc& doc, const std::string* fieldName);

}  // namespace zorva
