#pragma once

// Finding font files on the host by family name and style bits (bit 0
// bold, bit 1 italic). Nothing is parsed here: the caller loads the file.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fonts/font_collection.h"

namespace zorva {

// What the searches read from the host's file system, read once and then
// reused: the system font folders, each folder's file names and each font
// file's family names. A document keeps one, so that its font requests
// share one walk of the host's font tree; the forms below without a scan
// read afresh at every call.
class HostFontScan {
public:
    struct Entry {
        std::string name;
        bool regularFile = false;
    };
    struct Listing {
        std::vector<Entry> entries;                  // in the order read
        std::map<std::string, std::string> byLower;  // lower-case name -> path (first wins)
    };
    struct FileFaces {
        std::vector<SfntFaceInfo> faces;
        bool collection = false;
    };

    // SystemFontFolders(), walked on first use.
    const std::vector<std::string>& SystemFolders();
    // Every folder below root, depth first, walked on first use of root.
    const std::vector<std::string>& Subfolders(const std::string& root);
    const Listing& ListFolder(const std::string& folder);
    // The faces of the font file at path, read on first use.
    const FileFaces& FacesOf(const std::string& path);

    // How often the file system was asked: directories read (a tree walk
    // counts once) and font files opened for their names.
    uint64_t DirectoryReads() const { return directoryReads_; }
    uint64_t FontFileReads() const { return fontFileReads_; }

private:
    std::optional<std::vector<std::string>> systemFolders_;
    std::map<std::string, std::vector<std::string>> subfolders_;
    std::map<std::string, Listing> listings_;
    std::map<std::string, FileFaces> faces_;
    uint64_t directoryReads_ = 0;
    uint64_t fontFileReads_ = 0;
};

// First candidate file in the folders (each directly, then all their
// subfolders); empty when none, the list is empty or the family is empty.
std::string FindFontInSearchPaths(const std::vector<std::string>& folders, const std::string& family,
                                  int32_t style);
std::string FindFontInSearchPaths(HostFontScan& scan, const std::vector<std::string>& folders,
                                  const std::string& family, int32_t style);
// First candidate file in the system font folders; empty when none. The
// names of a family are tried with ".ttf", then ".otf", then ".ttc".
std::string FindSystemFontPath(const std::string& family, int32_t style);
std::string FindSystemFontPath(HostFontScan& scan, const std::string& family, int32_t style);

// A font file with the face in it that holds the family (0 unless the file
// is a collection).
struct HostFontFace {
    std::string path;
    int32_t face = 0;
    bool collection = false;
    int32_t rank = -1;  // FaceMatchRank of the face; -1 when its names did not decide
};
// The family's face on the host: the file FindSystemFontPath names, else
// the .ttf, .otf, .ttc or .otc file of the system font folders with the
// face of best FaceMatchRank (the first of equals, folder by folder, names
// in byte order). In a collection the face of that family is chosen, in
// the style when one has it. Empty path when none.
HostFontFace FindSystemFontFace(const std::string& family, int32_t style);
HostFontFace FindSystemFontFace(HostFontScan& scan, const std::string& family, int32_t style);
// The same search by name table through the given folders only; faces
// ranked worse than maxRank do not count.
HostFontFace FindFontFaceInFolders(const std::vector<std::string>& folders, const std::string& family,
                                   int32_t style);
HostFontFace FindFontFaceInFolders(HostFontScan& scan, const std::vector<std::string>& folders,
                                   const std::string& family, int32_t style, int32_t maxRank = 3);
// The face of the family in the file at path (the first face when none of
// its names is the family).
HostFontFace FaceInFontFile(HostFontScan& scan, const std::string& path, const std::string& family,
                            int32_t style);
// The face for a font request, in this order: the file the name searches
// find in the style (the folders, then the system folders) when its face
// is in that style; else a face of the family in that style by name table
// (the folders and their subfolders, then the system folders); else that
// file after all; else the system file of the regular style; else a face
// of the family in any style by name table. Empty path when none.
HostFontFace FindHostFontFace(HostFontScan& scan, const std::vector<std::string>& folders,
                              const std::string& family, int32_t style);
// Style bits of a face of a found file, as its names and head say; -1
// when the file's faces cannot be read.
int32_t HostFaceStyleBits(HostFontScan& scan, const HostFontFace& face);
// The system font folders: WINDIR's font folder when WINDIR is set, then
// every folder under the usual font roots of the host.
std::vector<std::string> SystemFontFolders();

}  // namespace zorva
