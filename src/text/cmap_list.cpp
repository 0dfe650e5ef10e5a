// The document's CMap folder and CMap list, and the CMaps its fonts use.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "foundation/utf8_files.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

namespace fs = std::filesystem;

// Every CMap resource begins with a comment line carrying this tag.
// Only regular files are read: a FIFO in the folder would block the count.
bool IsCMapFile(const fs::path& path) {
    // The tag has to appear within the first 64 bytes, and a file shorter than 21 bytes doesn't
    // count. A file that can't be opened is simply not a CMap, with no error raised.
    FileReadStatus status = FileReadStatus::kOk;
    std::FILE* file = OpenRegularFileForRead(path.string(), status);
    if (!file) return false;
    char head[64];
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    const std::string_view bytes(head, got);
    return bytes.size() >= 21 && bytes.find("Resource-CMap") != std::string_view::npos;
}

// Counts CMap files of folder (and, when recursive, of the folders below
// it, links followed). Each folder is walked once, so a link cycle ends.
int32_t CountCMapFiles(const fs::path& folder, bool recursive) {
    int32_t count = 0;
    std::set<fs::path> seen;
    std::vector<fs::path> pending{folder};
    while (!pending.empty()) {
        const fs::path current = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        const fs::path key = fs::canonical(current, ec);
        // The canonical path is the key, so a folder reached both directly and through a link is
        // counted once. A folder that can't be resolved is skipped and the rest are still counted.
        if (ec || !seen.insert(key).second) continue;
        for (fs::directory_iterator dir(current, fs::directory_options::skip_permission_denied, ec), end;
             !ec && dir != end; dir.increment(ec)) {
            std::error_code typeEc;
            if (dir->is_directory(typeEc)) {
                if (recursive) pending.push_back(dir->path());
            } else if (IsCMapFile(dir->path()) && count < INT32_MAX) {
                ++count;
            }
        }
    }
    return count;
}

// A file named name below folder, links to folders not followed.
bool FindFileBelow(const std::string& folder, const std::string& name) {
    std::error_code ec;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, ec);
    // The name must match exactly, case included. A failed step ends the walk, and the file then
    // counts as not found.
    for (fs::recursive_directory_iterator end; !ec && walk != end; walk.increment(ec)) {
        std::error_code typeEc;
        if (!walk->is_directory(typeEc) && walk->path().filename().string() == name) return true;
    }
    return false;
}

}  // namespace

// Returns the number of CMap files, but remembers the folder even when that is 0. An empty path or
// one that isn't a folder also returns 0 and keeps the earlier folder and its recursive setting,
// which LoadCMapH goes on searching.
int32_t DocFonts::SetCMapDirCount(const std::string& path, bool recursive) {
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) return 0;
    cmapDir = path;
    cmapDirRecursive = recursive;
    return CountCMapFiles(path, recursive);
}

// Hands out the handle that SetCIDFontH takes: the name's position in cmapNames plus 1, so that 0
// is never valid. A name loaded twice gets the same handle. Entries must not be removed or
// reordered while handles are in use. An empty or unknown name gives -1.
int32_t DocFonts::LoadCMapH(const std::string& name) {
    if (name.empty()) return -1;
    bool accepted = name == "Identity-H" || name == "Identity-V" || HasPredefinedCMap(name);
    if (!accepted && !cmapDir.empty()) {
        std::error_code ec;
        // Finding the name is enough here; the file isn't opened or parsed. The subfolders are
        // searched only when the folder was set as recursive and the name isn't directly in it.
        accepted = fs::exists(fs::symlink_status(fs::path(cmapDir) / name, ec)) ||
                   (cmapDirRecursive && FindFileBelow(cmapDir, name));
    }
    if (!accepted) return -1;
    const auto it = std::find(cmapNames.begin(), cmapNames.end(), name);
    if (it != cmapNames.end()) return static_cast<int32_t>(it - cmapNames.begin()) + 1;
    cmapNames.push_back(name);
    return static_cast<int32_t>(cmapNames.size());
}

// Names appear once, in the order their fonts first use them, and GetCMapInfoH takes its index
// from this order. A CMap that was loaded but that no font uses isn't listed.
std::vector<std::string> DocFonts::BuildActiveCMapList() const {
    std::vector<std::string> names;
    const auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (const FontEntry& entry : tables.fonts) {
        if (entry.isTrueType)
            add("Identity-H");
        else if (entry.isCID && entry.cidIndex >= 0 &&
                 static_cast<size_t>(entry.cidIndex) < tables.cidFonts.size())
            add(tables.cidFonts[static_cast<size_t>(entry.cidIndex)].cmapName);
    }
    return names;
}

// The outputs get their defaults before the index is checked, so after a false return the pointers
// are null and the numbers still defined. On success the pointers lead into cmapInfoStrings and
// hold only until the next successful call; extra stays null.
bool DocFonts::GetCMapInfoH(int32_t index, const char*& name, const char*& registry, const char*& ordering,
                            const char*& description, const char*& extra, int32_t& supplement, int32_t& wMode,
                            uint32_t& one, uint32_t& zero, float& version) {
    name = registry = ordering = description = extra = nullptr;
    supplement = wMode = 0;
    one = 1;
    zero = 0;
    version = 1.0f;
    const std::vector<std::string> active = BuildActiveCMapList();
    if (index < 0 || static_cast<size_t>(index) >= active.size()) return false;
    const std::string& cmap = active[static_cast<size_t>(index)];
    std::string reg, ord, text;
    if (cmap == "Identity-H" || cmap == "Identity-V") {
        reg = "Adobe";
        ord = "Identity";
        wMode = cmap == "Identity-V" ? 1 : 0;
        text = cmap;
    } else {
        const auto& fonts = tables.cidFonts;
        const auto it = std::find_if(fonts.begin(), fonts.end(),
                                     [&](const CIDFontEntry& f) { return f.cmapName == cmap; });
        if (it != fonts.end()) {
            reg = it->registry;
            ord = it->ordering;
            supplement = it->supplement;
            wMode = it->wMode;
            version = it->cmap.version;
        }
        // The built-in data steps in when no font record carries the CMap or its registry is
        // empty. If that gives no registry either, Adobe is used.
        if (it == fonts.end() || reg.empty()) PredefinedCMapMeta(cmap, reg, ord, supplement, wMode, version);
        if (reg.empty()) reg = "Adobe";
        // The description joins name, registry, ordering and supplement with spaces; snprintf cuts
        // it at 255 characters.
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%s %s %s %d", cmap.c_str(), reg.c_str(), ord.c_str(),
                      static_cast<int>(supplement));
        text = buffer;
    }
    // The strings move into the member before their pointers are taken, since the local ones end
    // with this call.
    cmapInfoStrings = {cmap, reg, ord, text};
    name = cmapInfoStrings[0].c_str();
    registry = cmapInfoStrings[1].c_str();
    ordering = cmapInfoStrings[2].c_str();
    description = cmapInfoStrings[3].c_str();
    return true;
}

}  // namespace zorva
