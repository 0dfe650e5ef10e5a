#include "render/substitute_programs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fonts/host_font_search.h"
#include "fonts/substitute_fonts.h"
#include "foundation/strings.h"
#include "foundation/utf8_files.h"

namespace zorva {

namespace {

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The built-in program of a resource name with its hash, taken once: the
// hash of a program runs over all of its bytes.
FontProgram BuiltInProgram(const std::string& resourceName) {
    static std::mutex mutex;
    static std::map<std::string, FontProgram> programs;
    if (resourceName.empty()) return {};
    std::lock_guard<std::mutex> lock(mutex);
    auto [it, fresh] = programs.try_emplace(resourceName);
    if (fresh) it->second = MakeFontProgram(EmbeddedFontProgram(resourceName));
    return it->second;
}

// A host file's bytes mapped read-only, for as long as a program over them
// lives. The string is the program's name and stays empty.
struct MappedFile {
    std::string name;
    void* at = MAP_FAILED;
    size_t length = 0;
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (at != MAP_FAILED) munmap(at, length);
    }
};

// Files this large (the CJK collections, tens of megabytes) are mapped
// rather than read: a page touches the few glyphs it shows, and the rest
// of the file never takes memory.
constexpr uint64_t kMapFrom = uint64_t{4} << 20;

// The program of a large regular file, mapped; empty when the file is
// smaller than kMapFrom or cannot be mapped (it is then read instead).
FontProgram MapHostProgram(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    FontProgram program;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) >= kMapFrom &&
        static_cast<uint64_t>(info.st_size) <= SIZE_MAX) {
        auto file = std::make_shared<MappedFile>();
        file->length = static_cast<size_t>(info.st_size);
        file->at = ::mmap(nullptr, file->length, PROT_READ, MAP_PRIVATE, fd, 0);
        if (file->at != MAP_FAILED) {
            const std::string_view bytes(static_cast<const char*>(file->at), file->length);
            program = MakeFontProgramOver(std::shared_ptr<const std::string>(file, &file->name), bytes);
        }
    }
    ::close(fd);
    return program;
}

// The first of the names the host search finds, mapped or read whole. One scan
// serves the process: each new scan listed every font folder again, which
// showed on short renders.
FontProgram ReadHostProgram(const std::vector<std::string>& families) {
    static std::mutex mutex;
    static HostFontScan scan;
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::string& family : families) {
        const HostFontFace face = FindSystemFontFace(scan, family, 0);
        if (face.path.empty()) continue;
        FontProgram mapped = MapHostProgram(face.path);
        if (!mapped.Empty()) return mapped;
        std::string bytes;
        if (ReadRegularFile(face.path, bytes) != FileReadStatus::kOk || bytes.empty()) continue;
        return MakeFontProgram(std::move(bytes));
    }
    return {};
}

enum HostSet { kHostSymbol, kHostDingbats, kHostCJKSans, kHostCJKSerif, kHostSetCount };

// Each set is looked for once per process; a host without it is not asked
// again. The free clones of the symbol sets come first: their files carry
// their names, so finding them reads no font's name table, where a family
// found by names alone reads every font file of the host.
const FontProgram& HostProgram(HostSet set) {
    struct Slot {
        std::once_flag once;
        FontProgram program;
    };
    static std::array<Slot, kHostSetCount> slots;
    Slot& slot = slots[set];
    std::call_once(slot.once, [&] {
        switch (set) {
            case kHostSymbol:
                slot.program = ReadHostProgram({"StandardSymbolsPS", "Symbol", "Standard Symbols PS"});
                break;
            case kHostDingbats:
                slot.program = ReadHostProgram({"D050000L", "ZapfDingbats", "Dingbats"});
                break;
            case kHostCJKSerif:
                slot.program = ReadHostProgram(
                    {"NotoSerifCJK-Regular", "NotoSerifCJKjp-Regular", "Noto Serif CJK JP", "ipam"});
                if (slot.program.Empty()) slot.program = HostProgram(kHostCJKSans);
                break;
            case kHostCJKSans:
            case kHostSetCount:
                slot.program = ReadHostProgram(
                    {"NotoSansCJK-Regular", "NotoSansCJKjp-Regular", "Noto Sans CJK JP", "ipag"});
                break;
        }
    });
    return slot.program;
}

// The host programs of the standard Latin families, by the built-in
// program they replace: readers draw these families with them, and the
// built-in ones are metric clones of other shapes.
struct HostStandardRow {
    std::string_view resourceName;
    std::string_view hostName;
};
constexpr std::array<HostStandardRow, 12> kHostStandard = {{
    {"ZORVA_FNT_ARIAL", "NimbusSans-Regular"},
    {"ZORVA_FNT_ARIALBD", "NimbusSans-Bold"},
    {"ZORVA_FNT_ARIALI", "NimbusSans-Italic"},
    {"ZORVA_FNT_ARIALBI", "NimbusSans-BoldItalic"},
    {"ZORVA_FNT_TIMES", "NimbusRoman-Regular"},
    {"ZORVA_FNT_TIMESBD", "NimbusRoman-Bold"},
    {"ZORVA_FNT_TIMESI", "NimbusRoman-Italic"},
    {"ZORVA_FNT_TIMESBI", "NimbusRoman-BoldItalic"},
    {"ZORVA_FNT_COUR", "NimbusMonoPS-Regular"},
    {"ZORVA_FNT_COURBD", "NimbusMonoPS-Bold"},
    {"ZORVA_FNT_COURI", "NimbusMonoPS-Italic"},
    {"ZORVA_FNT_COURBI", "NimbusMonoPS-BoldItalic"},
}};

// The host program standing for a built-in one, looked for once per
// process; empty when the host has none.
FontProgram HostStandardProgram(std::string_view resourceName) {
    struct Slot {
        std::once_flag once;
        FontProgram program;
    };
    static std::array<Slot, kHostStandard.size()> slots;
    for (size_t i = 0; i < kHostStandard.size(); ++i) {
        if (kHostStandard[i].resourceName != resourceName) continue;
        Slot& slot = slots[i];
        std::call_once(slot.once,
                       [&] { slot.program = ReadHostProgram({std::string(kHostStandard[i].hostName)}); });
        return slot.program;
    }
    return {};
}

}  // namespace

std::string_view HostStandardFamily(std::string_view resourceName) {
    for (const HostStandardRow& row : kHostStandard)
        if (row.resourceName == resourceName) return row.hostName;
    return {};
}

std::string_view SubstituteClassFamily(std::string_view family) {
    const std::string lower = AnsiLowerCase(family);
    for (std::string_view part : {"mono", "courier", "consol"})
        if (Contains(lower, part)) return "Courier New";
    // "Microsoft Sans Serif" is sans.
    if (Contains(lower, "serif") && !Contains(lower, "sans")) return "Times New Roman";
    for (std::string_view part : {"georgia", "cambria", "palatino", "antiqua", "times", "roman", "garamond",
                                  "minion", "bookman", "century", "baskerville"})
        if (Contains(lower, part)) return "Times New Roman";
    return "Arial";
}

SubstituteProgram SubstituteProgramFor(std::string_view family, int32_t style, bool hostStandard) {
    style &= 3;
    const std::string lower = AnsiLowerCase(family);
    if (Contains(lower, "dingbat")) return {HostProgram(kHostDingbats), true};
    if (Contains(lower, "symbol")) return {HostProgram(kHostSymbol), true};
    std::string resource = EmbeddedFontResName(family, style);
    if (resource.empty()) resource = EmbeddedFontResName(SubstituteClassFamily(family), style);
    if (hostStandard) {
        FontProgram host = HostStandardProgram(resource);
        if (!host.Empty()) return {std::move(host), false};
    }
    return {BuiltInProgram(resource), false};
}

FontProgram HostCJKProgram(std::string_view family) {
    const std::string lower = AnsiLowerCase(family);
    bool serif = Contains(lower, "serif") && !Contains(lower, "sans");
    for (std::string_view part : {"song", "ming", "mincho", "batang", "myungjo", "kai"})
        serif = serif || Contains(lower, part);
    return HostProgram(serif ? kHostCJKSerif : kHostCJKSans);
}

}  // namespace zorva
