#pragma once

// The objects of a standard font written as an embedded TrueType subset of
// its built-in substitute program: what a conformance claim needs in place
// of an unembedded standard font. The writer puts them into the file, the
// rebuilt field appearances into the imported-object pool.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/pdf_object.h"

namespace zorva {

struct SubstituteFontDicts {
    IPtr<IPdfDict> font;        // /FontDescriptor names descriptorNum
    IPtr<IPdfDict> descriptor;  // /FontFile2 names fileNum
    IPtr<IPdfStreamObj> file;   // /Length1 only; the body is program
    std::string program;        // the subset, unfiltered
    uint32_t descriptorNum = 0;
    uint32_t fileNum = 0;
};

// Builds them for the standard font name; flagsOverride replaces the
// descriptor's /Flags when not 0. alloc numbers the descriptor and then the
// file, and is called only when the font has a substitute. False when it
// has none or its program cannot be read.
bool BuildSubstituteFontDicts(const std::string& name, int flagsOverride, const std::function<uint32_t()>& alloc,
                              SubstituteFontDicts& out);

}  // namespace zorva
