#pragma once

// Finding font files on the host by family name and style bits (bit 0
// bold, bit 1 italic). Nothing is parsed here: the caller loads the file.

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

// First candidate file in the folders (each directly, then all their
// subfolders); empty when none, the list is empty or the family is empty.
std::string FindFontInSearchPaths(const std::vector<std::string>& folders, const std::string& family,
                                  int32_t style);
// First candidate file in the system font folders; empty when none.
std::string FindSystemFontPath(const std::string& family, int32_t style);
// The system font folders: WINDIR's font folder when WINDIR is set, then
// every folder under the usual font roots of the host.
std::vector<std::string> SystemFontFolders();

}  // namespace zorva
