/*
 * Finds a built-in font program for a font name, resource name or file name and inflates it on
 * demand. A name and style become a resource name through kFontMap, whose file name then leads to
 * the compressed bytes in kFontBlobs. EmbeddedFontProgram holds the only mutable state, a cache
 * with one slot per map row, and the other lookups that return a program go through it. Callers
 * that want to avoid copying a program use the shared pointer forms; the Bytes forms return a
 * string of their own.
 */
#include "fonts/substitute_fonts.h"

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>

#include "foundation/flate.h"
#include "foundation/strings.h"

namespace zorva {

// Defined by the sources that the build generates from the font programs.
#define ZORVA_FONT_BLOB(sym)          \
    extern const unsigned char sym[]; \
    extern const size_t sym##_SIZE;
ZORVA_FONT_BLOB(FNTZ_ARIAL)
ZORVA_FONT_BLOB(FNTZ_ARIALBD)
ZORVA_FONT_BLOB(FNTZ_ARIALI)
ZORVA_FONT_BLOB(FNTZ_ARIALBI)
ZORVA_FONT_BLOB(FNTZ_TIMES)
ZORVA_FONT_BLOB(FNTZ_TIMESBD)
ZORVA_FONT_BLOB(FNTZ_TIMESI)
ZORVA_FONT_BLOB(FNTZ_TIMESBI)
ZORVA_FONT_BLOB(FNTZ_COUR)
ZORVA_FONT_BLOB(FNTZ_COURBD)
ZORVA_FONT_BLOB(FNTZ_COURI)
ZORVA_FONT_BLOB(FNTZ_COURBI)
ZORVA_FONT_BLOB(FNTZ_CALIBRI)
ZORVA_FONT_BLOB(FNTZ_CALIBRIB)
ZORVA_FONT_BLOB(FNTZ_CALIBRII)
ZORVA_FONT_BLOB(FNTZ_CALIBRIZ)
#undef ZORVA_FONT_BLOB

namespace {

// Style bit 0 is bold and bit 1 italic. Family keys and file names must stay lower case, because
// lookups compare lowered input with them exactly. Each file name needs a matching row in
// kFontBlobs, or the program comes back null.
constexpr std::array<EmbeddedFontMapEntry, 16> kFontMap = {{
    {"arial", 0, "ZORVA_FNT_ARIAL", "arial.ttf"},
    {"arial", 1, "ZORVA_FNT_ARIALBD", "arialbd.ttf"},
    {"arial", 2, "ZORVA_FNT_ARIALI", "ariali.ttf"},
    {"arial", 3, "ZORVA_FNT_ARIALBI", "arialbi.ttf"},
    {"times new roman", 0, "ZORVA_FNT_TIMES", "times.ttf"},
    {"times new roman", 1, "ZORVA_FNT_TIMESBD", "timesbd.ttf"},
    {"times new roman", 2, "ZORVA_FNT_TIMESI", "timesi.ttf"},
    {"times new roman", 3, "ZORVA_FNT_TIMESBI", "timesbi.ttf"},
    {"courier new", 0, "ZORVA_FNT_COUR", "cour.ttf"},
    {"courier new", 1, "ZORVA_FNT_COURBD", "courbd.ttf"},
    {"courier new", 2, "ZORVA_FNT_COURI", "couri.ttf"},
    {"courier new", 3, "ZORVA_FNT_COURBI", "courbi.ttf"},
    {"calibri", 0, "ZORVA_FNT_CALIBRI", "calibri.ttf"},
    {"calibri", 1, "ZORVA_FNT_CALIBRIB", "calibrib.ttf"},
    {"calibri", 2, "ZORVA_FNT_CALIBRII", "calibrii.ttf"},
    {"calibri", 3, "ZORVA_FNT_CALIBRIZ", "calibriz.ttf"},
}};

// The size is held by address because its value is defined in another source and is not known when
// this one is compiled. Addresses are constants, so the table is ready before any dynamic
// initialization runs.
struct FontBlob {
    const char* fileName;
    const unsigned char* bytes;
    const size_t* size;
};

const std::array<FontBlob, 16> kFontBlobs = {{
    {"arial.ttf", FNTZ_ARIAL, &FNTZ_ARIAL_SIZE},
    {"arialbd.ttf", FNTZ_ARIALBD, &FNTZ_ARIALBD_SIZE},
    {"ariali.ttf", FNTZ_ARIALI, &FNTZ_ARIALI_SIZE},
    {"arialbi.ttf", FNTZ_ARIALBI, &FNTZ_ARIALBI_SIZE},
    {"times.ttf", FNTZ_TIMES, &FNTZ_TIMES_SIZE},
    {"timesbd.ttf", FNTZ_TIMESBD, &FNTZ_TIMESBD_SIZE},
    {"timesi.ttf", FNTZ_TIMESI, &FNTZ_TIMESI_SIZE},
    {"timesbi.ttf", FNTZ_TIMESBI, &FNTZ_TIMESBI_SIZE},
    {"cour.ttf", FNTZ_COUR, &FNTZ_COUR_SIZE},
    {"courbd.ttf", FNTZ_COURBD, &FNTZ_COURBD_SIZE},
    {"couri.ttf", FNTZ_COURI, &FNTZ_COURI_SIZE},
    {"courbi.ttf", FNTZ_COURBI, &FNTZ_COURBI_SIZE},
    {"calibri.ttf", FNTZ_CALIBRI, &FNTZ_CALIBRI_SIZE},
    {"calibrib.ttf", FNTZ_CALIBRIB, &FNTZ_CALIBRIB_SIZE},
    {"calibrii.ttf", FNTZ_CALIBRII, &FNTZ_CALIBRII_SIZE},
    {"calibriz.ttf", FNTZ_CALIBRIZ, &FNTZ_CALIBRIZ_SIZE},
}};

// Expects a trimmed, lower-case name without its style suffix. Names with no alias pass through
// unchanged, which is how "calibri" reaches its rows in kFontMap.
std::string FamilyKey(const std::string& name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kKeys = {{
        {"arial", "arial"},
        {"arialmt", "arial"},
        {"arial mt", "arial"},
        {"helvetica", "arial"},
        {"times", "times new roman"},
        {"times new roman", "times new roman"},
        {"timesnewroman", "times new roman"},
        {"times roman", "times new roman"},
        {"timesnewromanps", "times new roman"},
        {"timesnewromanpsmt", "times new roman"},
        {"courier", "courier new"},
        {"courier new", "courier new"},
        {"couriernew", "courier new"},
        {"courier std", "courier new"},
    }};
    for (const auto& [alias, key] : kKeys)
        if (name == alias) return std::string(key);
    return name;
}

}  // namespace

std::string EmbeddedFontResName(std::string_view name, int32_t style) {
    std::string n = AnsiLowerCase(dstr::Trim(name));
    // Higher bits are dropped, since they would keep the style from equalling that of a row.
    style &= 3;
    const size_t dash = n.find('-');
    if (dash != std::string::npos) {
        const std::string suffix = n.substr(dash + 1);
        bool found = false;
        // Suffix styles add to the one passed in: "Arial-Bold" with style 2 looks for bold italic.
        // Searching for substrings also accepts endings such as "BoldMT".
        if (suffix.find("bold") != std::string::npos) style |= 1, found = true;
        if (suffix.find("italic") != std::string::npos || suffix.find("oblique") != std::string::npos)
            style |= 2, found = true;
        // The suffix is cut only when it was understood; "roman" says regular and adds no style.
        // "TimesNewRomanPS-BoldMT" becomes "timesnewromanps" with style 1 and gives
        // "ZORVA_FNT_TIMESBD". With any other suffix the dash stays and the whole name has to
        // match a family.
        if (found || suffix == "roman") n.resize(dash);
    }
    const std::string key = FamilyKey(n);
    const EmbeddedFontMapEntry* regular = nullptr;
    // An exact style returns at once. The regular row is remembered for a family that lacks the
    // style asked for, and an unknown family gives an empty string.
    for (const auto& row : kFontMap) {
        if (key != row.familyKey) continue;
        if (row.style == style) return row.resourceName;
        if (row.style == 0) regular = &row;
    }
    return regular ? regular->resourceName : std::string();
}

std::shared_ptr<const std::string> EmbeddedFontProgram(std::string_view resourceName) {
    // Inflating a program costs far more than drawing a line of text with
    // it, and text asks for its substitute once per shown string: each
    // program is inflated once per process, on first need, and then shared
    // read-only by every thread.
    struct Slot {
        // bytes is written only inside call_once, which makes the write visible to each thread
        // that returns from it; reading it afterwards needs no lock.
        std::once_flag once;
        std::shared_ptr<const std::string> bytes;
    };
    // Slot i belongs to row i of kFontMap, so the array takes its size from the map. The slots
    // keep their programs until the process ends.
    static std::array<Slot, kFontMap.size()> slots;
    // EmbeddedFontResName reports no match as an empty name, which ends here as a null pointer.
    if (resourceName.empty()) return {};
    for (size_t i = 0; i < kFontMap.size(); ++i) {
        const EmbeddedFontMapEntry& row = kFontMap[i];
        if (!dstr::SameText(resourceName, row.resourceName)) continue;
        Slot& slot = slots[i];
        // Threads that ask for the same program wait for the first one, while other programs have
        // their own flag and are not held up. If the lambda throws, the flag stays unset and the
        // next call tries again.
        std::call_once(slot.once, [&] {
            for (const auto& blob : kFontBlobs) {
                if (!dstr::SameText(row.fileName, blob.fileName)) continue;
                // The size is passed explicitly because compressed data may contain zero bytes,
                // which would end a C string early.
                slot.bytes = std::make_shared<const std::string>(
                    FlateDecompress(std::string(reinterpret_cast<const char*>(blob.bytes), *blob.size)));
                break;
            }
        });
        return slot.bytes;
    }
    return {};
}

std::shared_ptr<const std::string> EmbeddedFontProgramFor(std::string_view name, int32_t style) {
    return EmbeddedFontProgram(EmbeddedFontResName(name, style));
}

// Copies the whole program on each call, and turns a null pointer into an empty string.
std::string EmbeddedFontBytes(std::string_view resourceName) {
    const std::shared_ptr<const std::string> program = EmbeddedFontProgram(resourceName);
    return program ? *program : std::string();
}

std::string EmbeddedFontBytesFor(std::string_view name, int32_t style) {
    return EmbeddedFontBytes(EmbeddedFontResName(name, style));
}

// Uses only the name after the last backslash or colon and opens no file: "C:\Fonts\ARIAL.TTF"
// gives the program of "arial.ttf". A forward slash does not separate, so such a path matches
// nothing.
std::string EmbeddedFontBytesForTTFile(std::string_view path) {
    const size_t cut = path.find_last_of("\\:");
    const std::string file = AnsiLowerCase(cut == std::string_view::npos ? path : path.substr(cut + 1));
    for (const auto& row : kFontMap)
        if (file == row.fileName) return EmbeddedFontBytes(row.resourceName);
    return {};
}

// Valid indexes for EmbeddedFontMapAt run from 0 to one below this count; it returns null for
// others, negative ones included.
int32_t EmbeddedFontMapCount() { return static_cast<int32_t>(kFontMap.size()); }

const EmbeddedFontMapEntry* EmbeddedFontMapAt(int32_t index) {
    // The map is constant and shared by the whole process: any thread may
    // read a row, and keep it, without copying.
    if (index < 0 || index >= EmbeddedFontMapCount()) return nullptr;
    return &kFontMap[static_cast<size_t>(index)];
}

}  // namespace zorva
