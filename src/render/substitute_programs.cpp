#include "render/substitute_programs.h"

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

// The first of the names the host search finds, read whole.
FontProgram ReadHostProgram(const std::vector<std::string>& families) {
    HostFontScan scan;
    for (const std::string& family : families) {
        const HostFontFace face = FindSystemFontFace(scan, family, 0);
        if (face.path.empty()) continue;
        std::string bytes;
        if (ReadRegularFile(face.path, bytes) != FileReadStatus::kOk || bytes.empty()) continue;
        return MakeFontProgram(std::move(bytes));
    }
    return {};
}

enum HostSet { kHostSymbol, kHostDingbats, kHostCJKSans, kHostCJKSerif, kHostSetCount };

// Each set is looked for once per process; a host without it is not asked
// again.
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
                slot.program = ReadHostProgram({"Symbol", "StandardSymbolsPS", "Standard Symbols PS"});
                break;
            case kHostDingbats:
                slot.program = ReadHostProgram({"ZapfDingbats", "Dingbats", "D050000L"});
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

}  // namespace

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

SubstituteProgram SubstituteProgramFor(std::string_view family, int32_t style) {
    style &= 3;
    const std::string lower = AnsiLowerCase(family);
    if (Contains(lower, "dingbat")) return {HostProgram(kHostDingbats), true};
    if (Contains(lower, "symbol")) return {HostProgram(kHostSymbol), true};
    FontProgram program = BuiltInProgram(EmbeddedFontResName(family, style));
    if (program.Empty()) program = BuiltInProgram(EmbeddedFontResName(SubstituteClassFamily(family), style));
    return {std::move(program), false};
}

FontProgram HostCJKProgram(std::string_view family) {
    const std::string lower = AnsiLowerCase(family);
    bool serif = Contains(lower, "serif") && !Contains(lower, "sans");
    for (std::string_view part : {"song", "ming", "mincho", "batang", "myungjo", "kai"})
        serif = serif || Contains(lower, part);
    return HostProgram(serif ? kHostCJKSerif : kHostCJKSans);
}

}  // namespace zorva
