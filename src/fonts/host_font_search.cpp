/*
 * Finds the font file, and the face inside it, that serves a family and style on the host. File
 * names are tried first, from a table of known families or the family name without blanks; if the
 * file found has the wrong style, or none is found, the name tables of the font files in the
 * folders decide. The caller's folders come before the system's. Folder listings, subfolder walks
 * and face lists are kept in a HostFontScan, so passing one scan to several searches reads each
 * folder and file once. The overloads without a scan make their own and drop it on return.
 */
#include "fonts/host_font_search.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string_view>

#include "fonts/font_collection.h"
#include "foundation/utf8_files.h"

namespace zorva {

namespace {

namespace fs = std::filesystem;

// The style number indexes stems directly: bit 0 is bold and bit 1 italic, so 3 is bold italic. An
// index outside 0..3 would read past the array, and the public searches mask the style with 3 for
// that reason.
struct FontFileRow {
    const char* family;
    std::array<const char*, 4> stems;  // regular, bold, italic, bold italic
};

// A family without a separate italic file repeats the upright stem, as Tahoma does, so each of the
// four slots holds a usable name.
constexpr FontFileRow kFontFileMap[] = {
    {"Arial", {"arial", "arialbd", "ariali", "arialbi"}},
    {"Arial Narrow", {"ARIALN", "ARIALNB", "ARIALNI", "ARIALNBI"}},
    {"Calibri", {"calibri", "calibrib", "calibrii", "calibriz"}},
    {"Cambria", {"cambria", "cambriab", "cambriai", "cambriaz"}},
    {"Comic Sans MS", {"comic", "comicbd", "comic", "comicbd"}},
    {"Courier New", {"cour", "courbd", "couri", "courbi"}},
    {"Georgia", {"georgia", "georgiab", "georgiai", "georgiaz"}},
    {"Tahoma", {"tahoma", "tahomabd", "tahoma", "tahomabd"}},
    {"Times New Roman", {"times", "timesbd", "timesi", "timesbi"}},
    {"Trebuchet MS", {"trebuc", "trebucbd", "trebucit", "trebucbi"}},
    {"Verdana", {"verdana", "verdanab", "verdanai", "verdanaz"}},
    {"Segoe UI", {"segoeui", "segoeuib", "segoeuii", "segoeuiz"}},
    {"Consolas", {"consola", "consolab", "consolai", "consolaz"}},
    {"Impact", {"impact", "impact", "impact", "impact"}},
};

// The order is the probe order within one stem: TrueType, then OpenType, then collections.
constexpr const char* kExtensions[] = {".ttf", ".TTF", ".otf", ".OTF", ".ttc", ".TTC"};

// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 characters pass
// through untouched.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Compares whole names without regard to ASCII case and returns a pointer into the constant table,
// or null for a family that is not listed. "arial" finds the Arial row, but "Arial Bold" finds
// none.
const FontFileRow* FindRow(const std::string& family) {
    const std::string key = Lower(family);
    for (const FontFileRow& row : kFontFileMap)
        if (Lower(row.family) == key) return &row;
    return nullptr;
}

// The stem guessed for a family outside the table: "DejaVu Sans" becomes "dejavusans".
std::string BlanklessLower(const std::string& family) {
    std::string out;
    for (char c : Lower(family))
        if (c != ' ') out += c;
    return out;
}

// Candidate names assume a folder that ignores letter case, which host
// file systems here do not: names are matched in lower case.
std::string ProbeFolder(HostFontScan& scan, const std::string& folder,
                        const std::vector<std::string>& names) {
    if (folder.empty()) return {};
    const auto& entries = scan.ListFolder(folder).byLower;
    // The order of names is the preference: the first one present as a regular file wins, whatever
    // order the folder lists them in.
    for (const std::string& name : names) {
        const auto it = entries.find(Lower(name));
        if (it == entries.end()) continue;
        // Only a regular file can hold a program; the probe does not wait
        // on a FIFO of a font's name. Asked now, not at the walk: the file
        // may have gone since.
        if (RptFileExistsUtf8(it->second)) return it->second;
    }
    return {};
}

// Stems with every extension and the three case variants, in probe order.
std::vector<std::string> SearchPathCandidates(const std::string& family, int32_t style) {
    std::vector<std::string> stems;
    // For bold Arial the stems are "arialbd" and then "arial", so the regular file comes up only
    // after all 18 spellings of the bold one. A family outside the table has one stem and its
    // style is ignored; FindHostFontFace checks the style of the file afterwards.
    if (const FontFileRow* row = FindRow(family)) {
        stems.push_back(row->stems[static_cast<size_t>(style)]);
        if (style != 0) stems.push_back(row->stems[0]);
    } else {
        stems.push_back(BlanklessLower(family));
    }
    std::vector<std::string> names;
    for (const std::string& stem : stems)
        for (const char* ext : kExtensions)
            for (const std::string& variant : {stem, Lower(stem), Upper(stem)})
                names.push_back(variant + ext);
    return names;
}

// Bold Arial gives five TrueType names, three for "arialbd" and then two for "arial"; the loop at
// the end adds three more sets of five, 20 in all. As a result, a regular .ttf is preferred to a
// bold .otf.
std::vector<std::string> SystemCandidates(const std::string& family, int32_t style) {
    const FontFileRow* row = FindRow(family);
    std::vector<std::string> names;
    if (!row) {
        names.push_back(BlanklessLower(family) + ".ttf");
    } else {
        const std::string stem = row->stems[static_cast<size_t>(style)];
        names = {stem + ".ttf", Lower(stem) + ".ttf", Upper(stem) + ".TTF"};
        if (style != 0) {
            const std::string regular = row->stems[0];
            names.push_back(regular + ".ttf");
            names.push_back(Lower(regular) + ".ttf");
        }
    }
    // OpenType and collection files of the same names after every TrueType
    // one; the probe ignores letter case, so one spelling each is enough.
    const size_t ttf = names.size();
    // The count is fixed before the loop because names grows inside it. Each new name replaces the
    // last four characters, so every name up to here must end in a three-letter extension with its
    // dot.
    for (const char* ext : {".otf", ".ttc", ".otc"})
        for (size_t i = 0; i < ttf; ++i) names.push_back(names[i].substr(0, names[i].size() - 4) + ext);
    return names;
}

// The length test refuses a file called just ".ttf", which has no stem.
bool IsFontFileName(const std::string& name) {
    const std::string lower = Lower(name);
    for (const char* ext : {".ttf", ".otf", ".ttc", ".otc"})
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ext) == 0) return true;
    return false;
}

// Reads pieces of a font file without loading it whole: collections of
// CJK faces run to tens of megabytes.
class FilePieces {
public:
    // If opening or seeking fails, size_ stays -1 and each later Read returns false, so the
    // constructor needs no error path of its own.
    explicit FilePieces(const std::string& path) : file_(OpenRegularFileForRead(path, status_)) {
        if (file_ && std::fseek(file_, 0, SEEK_END) == 0) size_ = std::ftell(file_);
    }
    ~FilePieces() {
        if (file_) std::fclose(file_);
    }
    // A copy would close the same file twice.
    FilePieces(const FilePieces&) = delete;
    FilePieces& operator=(const FilePieces&) = delete;

    // Reads exactly length bytes or returns false; after a failed read, out may hold partial data.
    bool Read(uint64_t offset, uint32_t length, std::string& out) {
        // Subtracting from the size avoids the overflow that offset + length could meet. The check
        // also precedes the resize, so a false length in a damaged font cannot allocate more than
        // the size of the file.
        if (!file_ || size_ < 0 || offset > static_cast<uint64_t>(size_) ||
            length > static_cast<uint64_t>(size_) - offset)
            return false;
        out.resize(length);
        return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 &&
               std::fread(out.data(), 1, length, file_) == length;
    }

private:
    // Must stay declared before file_: members are initialised in this order, and opening the file
    // writes to the status.
    FileReadStatus status_ = FileReadStatus::kOk;
    std::FILE* file_;
    long size_ = -1;
};

// The face of the family in the file; -1 when the file has none.
HostFontFace FaceInFile(HostFontScan& scan, const std::string& path, const std::string& family,
                        int32_t style) {
    // The path is filled in even when no face matches, so callers must look at face, not at path,
    // to tell a miss.
    const HostFontScan::FileFaces& file = scan.FacesOf(path);
    const int32_t face = FindFaceByFamily(file.faces, family, style);
    const int32_t rank = face >= 0 ? FaceMatchRank(file.faces[static_cast<size_t>(face)], family, style) : -1;
    return {path, face, file.collection, rank};
}

// Adds every folder below the root but not the root itself, in whatever order the file system
// gives. An error ends the walk and keeps the folders found so far. A link to a folder is added,
// but the walk does not go into it.
void CollectSubfolders(const std::string& root, std::vector<std::string>& out) {
    std::error_code ec;
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, ec);
    for (fs::recursive_directory_iterator end; !ec && walk != end; walk.increment(ec)) {
        std::error_code dirEc;
        if (walk->is_directory(dirEc)) out.push_back(walk->path().string());
    }
}

// The system font folders: WINDIR's font folder when WINDIR is set, then
// each usual font root of the host and every folder below it.
std::vector<std::string> ReadSystemFontFolders(HostFontScan& scan) {
    std::vector<std::string> folders;
    // This folder is added without a check; if it does not exist, its listing simply comes out
    // empty.
    if (const char* windir = std::getenv("WINDIR"); windir && *windir)
        folders.push_back(std::string(windir) + "/Fonts");
    std::vector<std::string> roots{"/usr/share/fonts", "/usr/local/share/fonts"};
    if (const char* home = std::getenv("HOME"); home && *home) {
        roots.push_back(std::string(home) + "/.local/share/fonts");
        roots.push_back(std::string(home) + "/.fonts");
    }
    for (const std::string& root : roots) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        folders.push_back(root);
        const std::vector<std::string>& below = scan.Subfolders(root);
        folders.insert(folders.end(), below.begin(), below.end());
    }
    return folders;
}

}  // namespace

// Read on the first request and then kept, so folders that appear later are not seen by this scan.
// ReadSystemFontFolders calls back into Subfolders, which must not call this method in turn.
const std::vector<std::string>& HostFontScan::SystemFolders() {
    if (!systemFolders_) systemFolders_ = ReadSystemFontFolders(*this);
    return *systemFolders_;
}

const std::vector<std::string>& HostFontScan::Subfolders(const std::string& root) {
    // The entry is inserted before the walk, so a root that is missing or unreadable is remembered
    // as empty and not tried again.
    auto [it, fresh] = subfolders_.try_emplace(root);
    if (fresh) {
        ++directoryReads_;
        CollectSubfolders(root, it->second);
    }
    return it->second;
}

// Reads the folder once and stores it in two forms: entries keep the real spelling for the search
// by name table, and byLower maps lower-case names to full paths for ProbeFolder.
const HostFontScan::Listing& HostFontScan::ListFolder(const std::string& folder) {
    auto [it, fresh] = listings_.try_emplace(folder);
    if (!fresh) return it->second;
    ++directoryReads_;
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
    std::error_code ec;
    for (fs::directory_iterator dir(folder, ec), end; !ec && dir != end; dir.increment(ec)) {
        std::error_code fileEc;
        const std::string name = dir->path().filename().string();
        // An entry whose type cannot be read counts as not regular, and the face search then
        // passes over it.
        it->second.entries.push_back({name, dir->is_regular_file(fileEc)});
        // When two names differ only in case, such as "Arial.ttf" and "ARIAL.TTF", the one listed
        // first is kept.
        it->second.byLower.try_emplace(Lower(name), prefix + name);
    }
    return it->second;
}

// Opens the file on the first request only. ReadSfntFaces fetches the pieces it needs through the
// callback, which refers to the local file and so must not be used after this call.
const HostFontScan::FileFaces& HostFontScan::FacesOf(const std::string& path) {
    auto [it, fresh] = faces_.try_emplace(path);
    if (!fresh) return it->second;
    ++fontFileReads_;
    FilePieces file(path);
    it->second.faces = ReadSfntFaces([&file](uint64_t offset, uint32_t length, std::string& out) {
        return file.Read(offset, length, out);
    });
    std::string head;
    // "ttcf" is the tag that starts a TrueType collection. A file shorter than four bytes fails
    // the read and counts as a single font.
    it->second.collection = file.Read(0, 4, head) && head == "ttcf";
    return it->second;
}

std::string FindFontInSearchPaths(const std::vector<std::string>& folders, const std::string& family,
                                  int32_t style) {
    HostFontScan scan;
    return FindFontInSearchPaths(scan, folders, family, style);
}

// Here the folder order outranks the name order: each folder is tried with all names before the
// next, so a regular file in the first folder beats a bold one in the second. FindSystemFontPath
// does the opposite.
std::string FindFontInSearchPaths(HostFontScan& scan, const std::vector<std::string>& folders,
                                  const std::string& family, int32_t style) {
    if (folders.empty() || family.empty()) return {};
    const std::vector<std::string> names = SearchPathCandidates(family, style & 3);
    for (const std::string& folder : folders)
        if (std::string hit = ProbeFolder(scan, folder, names); !hit.empty()) return hit;
    // Subfolders get their turn only after all the given folders have failed, so a file directly
    // in the last folder beats one nested in the first.
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        for (const std::string& sub : scan.Subfolders(folder))
            if (std::string hit = ProbeFolder(scan, sub, names); !hit.empty()) return hit;
    }
    return {};
}

std::vector<std::string> SystemFontFolders() {
    HostFontScan scan;
    return scan.SystemFolders();
}

std::string FindSystemFontPath(const std::string& family, int32_t style) {
    HostFontScan scan;
    return FindSystemFontPath(scan, family, style);
}

std::string FindSystemFontPath(HostFontScan& scan, const std::string& family, int32_t style) {
    if (family.empty()) return {};
    // The mask keeps the style within the four stems of a row.
    const std::vector<std::string> names = SystemCandidates(family, style & 3);
    // Each candidate name in turn across all folders keeps the name order
    // ahead of the folder order, as with a single folder.
    const std::vector<std::string>& folders = scan.SystemFolders();
    for (const std::string& name : names)
        for (const std::string& folder : folders)
            if (std::string hit = ProbeFolder(scan, folder, {name}); !hit.empty()) return hit;
    return {};
}

HostFontFace FindFontFaceInFolders(const std::vector<std::string>& folders, const std::string& family,
                                   int32_t style) {
    HostFontScan scan;
    return FindFontFaceInFolders(scan, folders, family, style);
}

// Goes by the name tables, not the file names, and keeps the face with the lowest rank, where
// lower is better. Faces ranked above maxRank are ignored, which lets a caller ask for close
// matches first.
HostFontFace FindFontFaceInFolders(HostFontScan& scan, const std::vector<std::string>& folders,
                                   const std::string& family, int32_t style, int32_t maxRank) {
    if (family.empty()) return {};
    // The face the request names outright, or its family in the plain name
    // of the style, ends the search; others wait for a better one.
    HostFontFace best;
    for (const std::string& folder : folders) {
        std::vector<std::string> files;
        for (const HostFontScan::Entry& entry : scan.ListFolder(folder).entries)
            if (entry.regularFile && IsFontFileName(entry.name))
                files.push_back((fs::path(folder) / entry.name).string());
        // Directory order is unspecified; sorting makes the choice between equal faces the same on
        // each run.
        std::sort(files.begin(), files.end());
        for (const std::string& path : files) {
            HostFontFace hit = FaceInFile(scan, path, family, style);
            // A later face must be strictly better to replace the current one. With ranks 4, 2 and
            // 2 in turn, the second face is returned.
            if (hit.face < 0 || hit.rank > maxRank || (best.rank >= 0 && hit.rank >= best.rank)) continue;
            best = std::move(hit);
            if (best.rank <= 1) return best;
        }
    }
    return best.rank >= 0 ? best : HostFontFace{};
}

HostFontFace FaceInFontFile(HostFontScan& scan, const std::string& path, const std::string& family,
                            int32_t style) {
    HostFontFace hit = FaceInFile(scan, path, family, style);
    // A file found by its name serves even when its name table says
    // another family; in a collection that is the first face.
    hit.face = std::max(hit.face, 0);
    // When no face matched, rank is still -1 here although face is now 0.
    return hit;
}

HostFontFace FindSystemFontFace(const std::string& family, int32_t style) {
    HostFontScan scan;
    return FindSystemFontFace(scan, family, style);
}

// With no folders of the caller's own, only the system stages of the common search can find
// anything.
HostFontFace FindSystemFontFace(HostFontScan& scan, const std::string& family, int32_t style) {
    return FindHostFontFace(scan, {}, family, style);
}

// Returns -1 when the style is unknown, which FindHostFontFace treats as acceptable. The bounds
// check matters because FaceInFontFile can set face 0 for a file whose face list is empty.
int32_t HostFaceStyleBits(HostFontScan& scan, const HostFontFace& face) {
    if (face.path.empty() || face.face < 0) return -1;
    const HostFontScan::FileFaces& file = scan.FacesOf(face.path);
    if (static_cast<size_t>(face.face) >= file.faces.size()) return -1;
    return FaceStyleBits(file.faces[static_cast<size_t>(face.face)]);
}

// Runs from the surest match to the loosest: a file name with the right style, then a close match
// by name table, then the file of the wrong style, and last a looser match by name table.
HostFontFace FindHostFontFace(HostFontScan& scan, const std::vector<std::string>& folders,
                              const std::string& family, int32_t style) {
    if (family.empty()) return {};
    style &= 3;
    std::string path = FindFontInSearchPaths(scan, folders, family, style);
    if (path.empty()) path = FindSystemFontPath(scan, family, style);
    HostFontFace byName;
    if (!path.empty()) {
        byName = FaceInFontFile(scan, path, family, style);
        const int32_t bits = HostFaceStyleBits(scan, byName);
        // A request for the regular style takes the named file as it is. For bold Arial with only
        // arial.ttf present, the bits are 0 and not 1, so the search goes on and byName waits as a
        // fallback.
        if (style == 0 || bits < 0 || bits == style) return byName;
    }
    // File names follow no rule across families (DejaVuSans-Oblique.ttf,
    // Cantarell-Bold.otf), and a collection holds several families: the
    // name tables say which face is which.
    std::vector<std::string> own;
    // Each folder is followed by those below it, so its own files are preferred where ranks are
    // equal.
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        own.push_back(folder);
        const std::vector<std::string>& below = scan.Subfolders(folder);
        own.insert(own.end(), below.begin(), below.end());
    }
    // The cast gives both pointers one type, which the braced list needs. Building the list also
    // reads the system folders, even if the first search succeeds. The limit of 2 keeps a weak
    // match from displacing the file already found by name.
    for (const std::vector<std::string>* where :
         {static_cast<const std::vector<std::string>*>(&own), &scan.SystemFolders()})
        if (HostFontFace hit = FindFontFaceInFolders(scan, *where, family, style, 2); !hit.path.empty())
            return hit;
    if (!byName.path.empty()) return byName;
    if (style != 0)
        if (std::string regular = FindSystemFontPath(scan, family, 0); !regular.empty())
            return FaceInFontFile(scan, regular, family, 0);
    // The same folders again with the default rank limit in place of 2. The scan already holds
    // their listings and faces, so nothing is read from disk a second time.
    for (const std::vector<std::string>* where :
         {static_cast<const std::vector<std::string>*>(&own), &scan.SystemFolders()})
        if (HostFontFace hit = FindFontFaceInFolders(scan, *where, family, style); !hit.path.empty())
            return hit;
    return {};
}

}  // namespace zorva
