#pragma once

// Whole-file helpers of the report engine. Paths are UTF-8, which the
// platform takes as they are.

#include <cstdio>
#include <string>
#include <string_view>

namespace zorva {

// fopen of a UTF-8 path; null when it cannot be opened. The caller closes it.
std::FILE* RptFOpenUtf8(const std::string& path, const char* mode);

// True when the file can be opened for reading.
bool RptFileExistsUtf8(const std::string& path);

// Replaces `out` with the file's bytes; false when it cannot be opened or
// read.
bool RptReadFileUtf8Path(const std::string& path, std::string& out);

// Creates or truncates the file and writes `bytes`; true when all were
// written.
bool RptWriteFileUtf8Path(const std::string& path, std::string_view bytes);

}  // namespace zorva
