#pragma once

// The text interpreter: the shown strings of a parsed content program
// become positioned runs of Unicode text, one run per string. Fonts and
// forms reach it only through the providers, so the same interpreter serves
// every reader of page text.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reader/psr_content.h"

namespace zorva {

// One shown string: the operand of Tj, ' or ", or one string of a TJ array.
struct PsrTextRun {
    std::u16string text;  // decoded; may be empty though bytes were shown
    // Origin in the user space of the program handed in: (Tm.e, Tm.f)
    // through the CTM.
    double x = 0;
    double y = 0;
    double xEnd = 0;  // x + advance * |dir|
    double size = 0;  // |fontSize| * |up|, or |fontSize| when that is 0
    double fontSize = 0;
    double dirX = 0, dirY = 0;  // text-space x unit in user space
    double upX = 0, upY = 0;    // text-space y unit in user space
    double advance = 0;         // text-space units, spacing and scaling included
    // One entry per UTF-16 unit of text and one for the end, in the unit of
    // advance.
    std::vector<double> charPos;
    std::string font;  // the Tf resource name, empty before any
    std::string raw;   // the shown bytes
    // For strings read as two-byte codes: the UTF-16 units each code gave.
    std::vector<uint16_t> codeUnits;
    int32_t showIndex = 0;  // show operator ordinal from 1; a TJ's runs share it
    // The character spacing after each code, horizontal scaling included,
    // in text-space units: letter spacing wide enough parts words.
    double charSpacing = 0;
};

using DecodeBytesFn = std::function<std::u16string(const std::string& bytes)>;
using DecodeInFontFn = std::function<std::u16string(const std::string& font, const std::string& bytes)>;
// Advance of the bytes at font size 1, in text-space units.
using AdvanceInFontFn = std::function<double(const std::string& font, const std::string& bytes)>;
using IsVerticalFn = std::function<bool(const std::string& font)>;
// Given the name operand of Do: true with the parsed program and the six
// numbers of /Matrix when it names a form; all six must be set then.
using LookupFormFn = std::function<bool(const std::string& name, std::vector<PsrOp>& program, double& a,
                                        double& b, double& c, double& d, double& e, double& f)>;

struct TextProviders {
    DecodeBytesFn decodeBytes;
    DecodeInFontFn decodeInFont;
    AdvanceInFontFn advanceInFont;
    IsVerticalFn isVertical;
    LookupFormFn lookupForm;
};

// Forms nest at most this many levels below the program handed in; a Do
// deeper down is ignored, which also ends forms that draw themselves.
constexpr int32_t kTextFormDepthLimit = 12;

// The runs of program in the order their strings were shown. Operators the
// interpreter does not know, and known ones with the wrong operand count,
// are skipped; a provider's exception leaves with nothing returned.
std::vector<PsrTextRun> ExtractRuns(const std::vector<PsrOp>& program, const DecodeBytesFn& decodeBytes,
                                    const DecodeInFontFn& decodeInFont, const AdvanceInFontFn& advanceInFont,
                                    const IsVerticalFn& isVertical, const LookupFormFn& lookupForm);
std::vector<PsrTextRun> ExtractRuns(const std::vector<PsrOp>& program, const TextProviders& providers);

}  // namespace zorva
