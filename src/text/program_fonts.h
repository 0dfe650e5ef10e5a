#pragma once

// Finding and loading the TrueType or OpenType program behind a font
// request: host files first, then the built-in substitute programs.

#include <cstdint>
#include <string>
#include <vector>

#include "text/font_table.h"

namespace zorva {
class HostFontScan;
}

namespace zorva {

class TRuzuvAduDoc;

struct ProgramFontChoice {
    std::string path;  // host file; empty for a substitute program
    int32_t face = 0;  // the face in a collection file
    bool collection = false;
    std::string fileName;  // last part of the path (":" and the face for a collection), or the substitute's
                           // resource name
    std::string resourceName;
    bool synthBold = false;
    bool synthItalic = false;
};

// Where the program of (name, style) comes from: a host face of the name
// or, failing that, of the alternates in order, else the substitute of the
// name; an empty fileName when none has one.
ProgramFontChoice FindProgramFont(HostFontScan& scan, const std::vector<std::string>& searchPaths,
                                  const std::string& name, int32_t style,
                                  const std::vector<std::string>& alternates);
// Index in ttFonts of the chosen program, loading it unless a program of
// the same file name is loaded already; -1 when it cannot be loaded. A
// face of a collection is loaded as a program of its own.
int32_t ProgramIndexFor(FontTables& tables, const ProgramFontChoice& choice);
// The lookup name of an entry on that program, with the synthesized styles.
std::string ProgramFontKey(const ZorvaTTFont& program, const ProgramFontChoice& choice);
// Font-table index of the program entry for (name, style), created when
// needed; -1 when no program was found.
int32_t SelectProgramFont(TRuzuvAduDoc& doc, const std::string& name, int32_t style);
// The 8-bit text of a UTF-16 name: the low byte of each unit.
std::string LowBytes(std::u16string_view text);
// True for a path whose extension is .pfb or .pfa in any letter case.
bool IsType1Path(const std::string& path);
// Index in ttFonts of a program loaded from a file of that name (ASCII case
// ignored) with exactly these bytes; -1 when none.
int32_t FindLoadedProgram(const FontTables& tables, const std::string& fileName, std::string_view bytes);

}  // namespace zorva
