/*
 * Brings font programs into the document's tables by two routes. A request by name goes through
 * FindProgramFont, ProgramIndexFor and ProgramFontKey, while a file or buffer is parsed directly
 * and ends in AddLoadedProgramEntry, which also makes the font active. Both routes add programs
 * with AppendProgram. Font entries refer to a program by its position in ttFonts, so new ones go
 * at the end, and ResolveTTFontPtr follows that position back from a handle.
 */
#include "text/program_fonts.h"

#include "document/doc.h"
#include "fonts/font_collection.h"
#include "fonts/host_font_search.h"
#include "fonts/substitute_fonts.h"
#include "fonts/tt_font.h"
#include "foundation/strings.h"
#include "foundation/utf8_files.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

constexpr int32_t kErrFontFile = 0;
constexpr int32_t kFlagsFontFile = 0x10000000;

// Accepts both kinds of slash and returns a path without any unchanged.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int32_t AppendProgram(FontTables& tables, ZorvaTTFont&& program, const std::string& sourceName) {
    // Widens each byte through uint8_t, so that 0xE9 becomes 0x00E9 and not a sign-extended
    // 0xFFE9. LowBytes gets the same bytes back when names are compared.
    for (char c : sourceName) program.sourceName += static_cast<char16_t>(static_cast<uint8_t>(c));
    tables.ttFonts.push_back(std::move(program));
    return static_cast<int32_t>(tables.ttFonts.size()) - 1;
}

// A new TrueType entry on a program loaded by file or buffer, made active.
int32_t AddLoadedProgramEntry(DocFonts& fonts, int32_t program, const std::string& fallbackKey,
                              const std::string& path, double size) {
    FontTables& tables = fonts.tables;
    // The program's own PostScript name is the key; the caller's fallback serves only when it is
    // empty. An entry already found under the key is reused and its handle returned.
    std::string key = LowBytes(tables.ttFonts[static_cast<size_t>(program)].psName);
    if (key.empty()) key = fallbackKey;
    int32_t index = fonts.FindFontEntry(key);
    if (index < 0) {
        FontEntry entry;
        entry.alias = fonts.NextFreeFontAlias(static_cast<int32_t>(tables.fonts.size()));
        entry.name = key;
        entry.handle = tables.NextHandle();
        entry.isTrueType = entry.embed = true;
        entry.ttIndex = program;
        entry.filePath = path;
        tables.fonts.push_back(std::move(entry));
        index = static_cast<int32_t>(tables.fonts.size()) - 1;
    }
    // Taken only after the append above, which may move the table's elements.
    FontEntry& entry = tables.fonts[static_cast<size_t>(index)];
    fonts.currentFont = index;
    // A size of 0 or less leaves both the entry's size and the current size as they are.
    if (size > 0) {
        entry.size = size;
        fonts.fontSize = size;
    }
    return entry.handle;
}

}  // namespace

std::string LowBytes(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out += static_cast<char>(c & 0xFF);
    return out;
}

ProgramFontChoice FindProgramFont(HostFontScan& scan, const std::vector<std::string>& searchPaths,
                                  const std::string& name, int32_t style,
                                  const std::vector<std::string>& alternates) {
    ProgramFontChoice choice;
    // Only bold (1) and italic (2) matter here.
    style &= 3;
    // The requested name is tried before the alternates, and the first family with a host face
    // ends the search.
    std::vector<std::string> families{name};
    for (const std::string& alternate : alternates)
        if (!alternate.empty()) families.push_back(alternate);
    for (const std::string& family : families) {
        const HostFontFace face = FindHostFontFace(scan, searchPaths, family, style);
        if (face.path.empty()) continue;
        choice.path = face.path;
        choice.face = face.face;
        choice.collection = face.collection;
        choice.fileName = FileNameOf(choice.path);
        // The face number keeps faces of one collection apart, since ProgramIndexFor compares only
        // this name.
        if (face.collection) choice.fileName += ":" + std::to_string(face.face);
        // A styled request that found only a face of another style is drawn
        // with synthesized strokes and slant; the face's names and head say
        // its style, else it is the file the same search gives unstyled.
        int32_t missing = 0;
        if (const int32_t bits = HostFaceStyleBits(scan, face); bits >= 0)
            missing = style & ~bits;
        else if (dstr::SameText(choice.path, FindHostFontFace(scan, searchPaths, family, 0).path))
            missing = style;
        // For style 3 and a face whose bits are 1, missing is 3 & ~1 = 2, so only the slant is
        // synthesized.
        choice.synthBold = (missing & 1) != 0;
        choice.synthItalic = (missing & 2) != 0;
        return choice;
    }
    // Reached only when no family has a host face. The path stays empty, which tells
    // ProgramIndexFor to take the built-in bytes.
    choice.resourceName = EmbeddedFontResName(name, style);
    choice.fileName = choice.resourceName;
    return choice;
}

// The search by name comes first, so a program already loaded is neither read nor parsed again.
int32_t ProgramIndexFor(FontTables& tables, const ProgramFontChoice& choice) {
    for (size_t i = 0; i < tables.ttFonts.size(); ++i)
        if (dstr::SameText(LowBytes(tables.ttFonts[i].sourceName), choice.fileName))
            return static_cast<int32_t>(i);
    std::string bytes;
    if (choice.path.empty())
        bytes = EmbeddedFontBytes(choice.resourceName);
    else
        ReadFontFile(choice.path, bytes);
    // The face alone subsets and embeds as a plain font; the collection
    // would go in whole or as its first face.
    if (choice.collection) bytes = ExtractCollectionFace(bytes, static_cast<uint32_t>(choice.face));
    ZorvaTTFont program;
    // The table is untouched on failure, as the program joins it only after it has parsed.
    if (bytes.empty() || !LoadTTFontFromMemory(bytes, program)) return -1;
    return AppendProgram(tables, std::move(program), choice.fileName);
}

// Without a PostScript name, "/fonts/Foo.ttf" gives "Foo", while a substitute's resource name is
// kept whole, dots included. The suffixes, as in "Foo-SynBold", give synthesized styles keys of
// their own although they share the program.
std::string ProgramFontKey(const ZorvaTTFont& program, const ProgramFontChoice& choice) {
    std::string key = LowBytes(program.psName);
    if (key.empty()) {
        key = FileNameOf(choice.path.empty() ? choice.fileName : choice.path);
        const size_t dot = key.find_last_of('.');
        if (!choice.path.empty() && dot != std::string::npos) key.resize(dot);
    }
    if (choice.synthBold) key += "-SynBold";
    if (choice.synthItalic) key += "-SynItal";
    return key;
}

// A negative handle means the active font. A handle that matches no entry is tried as a position
// counted from 1. The result points at the table's own element and not at a copy, so use it before
// more programs are added.
const ZorvaTTFont* DocFonts::ResolveTTFontPtr(int32_t handle) const {
    const FontEntry* entry = nullptr;
    if (handle < 0) {
        entry = ActiveFontEntry();
    } else {
        entry = GetFontEntryByHandle(handle);
        if (!entry && handle >= 1 && static_cast<size_t>(handle) <= tables.fonts.size())
            entry = &tables.fonts[static_cast<size_t>(handle - 1)];
    }
    if (!entry || !entry->isTrueType || entry->ttIndex < 0 ||
        static_cast<size_t>(entry->ttIndex) >= tables.ttFonts.size())
        return nullptr;
    const ZorvaTTFont& program = tables.ttFonts[static_cast<size_t>(entry->ttIndex)];
    return program.loaded ? &program : nullptr;
}

int32_t DocFonts::LoadFontFromFile(const std::string& path, double size) {
    if (!doc_.content.open) return 0;
    std::string bytes;
    const FileReadStatus status = ReadFontFile(path, bytes);
    if (status == FileReadStatus::kCannotOpen) {
        doc_.RaiseErrorSimple(kErrFontFile, kFlagsFontFile, "Font file not found: " + path);
        return 0;
    }
    if (status != FileReadStatus::kOk) {
        doc_.RaiseErrorSimple(kErrFontFile, kFlagsFontFile,
                              "LoadFontEx: " + FileReadReason(status, path, kMaxFontFileBytes));
        return 0;
    }
    // Type 1 files take their own loader and never reach the TrueType table code below.
    if (IsType1Path(path)) {
        const int32_t handle = LoadType1FromFileH(path, bytes, size);
        if (handle == 0)
            doc_.RaiseErrorSimple(kErrFontFile, kFlagsFontFile, "Invalid or unsupported font: " + path);
        return handle;
    }
    const std::string fileName = FileNameOf(path);
    // Bytes are compared as well as the name, so different fonts with equal file names in two
    // folders stay separate programs.
    int32_t program = FindLoadedProgram(tables, fileName, bytes);
    if (program < 0) {
        ZorvaTTFont loaded;
        if (!LoadCore(bytes, path, loaded)) {
            doc_.RaiseErrorSimple(kErrFontFile, kFlagsFontFile, "Invalid or unsupported font: " + path);
            return 0;
        }
        program = AppendProgram(tables, std::move(loaded), fileName);
    }
    // Without a dot the search gives npos, and the whole file name serves as the fallback key.
    std::string stem = fileName.substr(0, fileName.find_last_of('.'));
    return AddLoadedProgramEntry(*this, program, stem, path, size);
}

int32_t DocFonts::LoadFontFromBuffer(std::string_view bytes, double size) {
    if (!doc_.content.open || bytes.empty()) return 0;
    ZorvaTTFont loaded;
    if (!LoadTTFontFromMemory(bytes, loaded)) {
        doc_.RaiseErrorSimple(kErrFontFile, kFlagsFontFile, "Invalid or unsupported font: (buffer)");
        return 0;
    }
    // A buffer has no file name, so its source name stays empty, and each call adds a program
    // without looking for an earlier one.
    const int32_t program = AppendProgram(tables, std::move(loaded), {});
    return AddLoadedProgramEntry(*this, program, "LoadFontBuf", {}, size);
}

}  // namespace zorva
