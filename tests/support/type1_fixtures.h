#pragma once

// Font programs written byte by byte for text tests.

#include <string>

#include "support/pdf_bytes.h"

namespace testsupport {

// A /FontFile stream of a Type 1 program whose clear-text part declares
// the encoding given as "dup code /name put" lines. Only the clear text
// matters to text; the encrypted part is a stand-in.
inline std::string Type1EncodingProgramObj(const std::string& fontName, const std::string& encodingLines) {
    const std::string clear = "%!PS-AdobeFont-1.0: " + fontName + " 001.000\n11 dict begin\n/FontName /" +
                              fontName +
                              " def\n/PaintType 0 def\n/FontType 1 def\n"
                              "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
                              "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n" +
                              encodingLines +
                              "readonly def\n/FontBBox {0 -200 1000 900} readonly def\ncurrentdict end\n"
                              "currentfile eexec\n";
    const std::string encrypted(64, '\x55');
    std::string trailer;
    for (int i = 0; i < 8; ++i) trailer += std::string(64, '0') + "\n";
    trailer += "cleartomark\n";
    return StreamObj("/Length1 " + std::to_string(clear.size()) + " /Length2 " +
                         std::to_string(encrypted.size()) + " /Length3 " + std::to_string(trailer.size()),
                     clear + encrypted + trailer);
}

}  // namespace testsupport
