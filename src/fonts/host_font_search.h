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
// First candidate file in the system font folders; empty when none. The
// names of a family are tried with ".ttf", then ".otf", then ".ttc".
std::string FindSystemFontPath(const std::string& family, int32_t style);

// A font file with the face in it that holds the family (0 unless the file
// is a collection).
struct HostFontFace {
    std::string path;
    int32_t face = 0;
    bool collection = false;
};
// The family's face on the host: the file FindSystemFontPath names, else
// the first .ttf, .otf or .ttc file of the system font folders (folder by
// folder, names in byte order) with a face of that family in its name
// table. In a collection the face of that family is chosen, in the style
// when one has it. Empty path when none.
HostFontFace FindSystemFontFace(const std::string& family, int32_t style);
// The same search by name table through the given folders only.
HostFontFace FindFontFaceInFolders(const std::vector<std::string>& folders, const std::string& family,
                                   int32_t style);
// The system font folders: WINDIR's font folder when WINDIR is set, then
// every folder under the usual font roots of the host.
std::vector<std::string> SystemFontFolders();

}  // namespace zorva
