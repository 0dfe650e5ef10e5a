/*
 * Translates between PDF annotation names and small integer codes through constant tables in which
 * a name's position is its code. One shared search handles whole words and another the one-letter
 * names; both take the value to return when nothing matches, so each caller chooses its own
 * fallback. The reverse lookups check the range and fall back to entry 0. No state is kept, so
 * calls may come in any order.
 */
#include "annotations/annot_codes.h"

#include <array>
#include <cstddef>

namespace zorva {

namespace {

// The order is part of the contract: IconOrdinal hands out these positions and NoteIconName reads
// them back, so sorting or inserting entries changes existing codes.
constexpr std::array<std::string_view, 7> kTextIcons = {"Comment",      "Help", "Insert",   "Key",
                                                        "NewParagraph", "Note", "Paragraph"};
constexpr std::array<std::string_view, 4> kFileIcons = {"Graph", "PaperClip", "PushPin", "Tag"};
constexpr std::array<std::string_view, 14> kStamp = {
    "Approved", "AsIs",     "Confidential", "Departmental",     "Draft",       "Experimental",
    "Expired",  "Final",    "ForComment",   "ForPublicRelease", "NotApproved", "NotForPublicRelease",
    "Sold",     "TopSecret"};
// "None" has to stay first, because entry 0 is the fallback in both directions.
constexpr std::array<std::string_view, 10> kLE = {"None",    "Butt",      "Circle",       "ClosedArrow",
                                                  "Diamond", "OpenArrow", "RClosedArrow", "ROpenArrow",
                                                  "Slash",   "Square"};
// Position 0 is "XYZ", which also stands for every name not listed.
constexpr std::array<std::string_view, 8> kFit = {"XYZ",  "Fit",  "FitH",  "FitV",
                                                  "FitR", "FitB", "FitBH", "FitBV"};
// Only membership matters in this table; the positions are never handed out.
constexpr std::array<std::string_view, 18> kMarkup = {
    "Text",     "Line",      "Square",         "Circle",   "Polygon",   "PolyLine",
    "FreeText", "Highlight", "Underline",      "Squiggly", "StrikeOut", "Stamp",
    "Caret",    "Ink",       "FileAttachment", "Sound",    "Redact",    "Projection"};

// Position of name in table, or notFound.
template <size_t N>
int32_t PositionIn(const std::array<std::string_view, N>& table, std::string_view name, int32_t notFound) {
    for (size_t i = 0; i < N; ++i)
        if (table[i] == name) return static_cast<int32_t>(i);
    return notFound;
}

// A one-letter name's position in letters (a code from 0), or notFound.
int32_t LetterCode(std::string_view letters, std::string_view name, int32_t notFound) {
    // The length test must come first: name[0] is undefined on an empty view, and a longer name
    // such as "Dashed" would otherwise pass as "D".
    if (name.size() != 1) return notFound;
    // In "SBIUD" the name "U" is found at 3, which is its code.
    const size_t at = letters.find(name[0]);
    return at == std::string_view::npos ? notFound : static_cast<int32_t>(at);
}

}  // namespace

int32_t IconOrdinal(std::string_view subtype, std::string_view name) {
    // The fallback equals the table size, one past the last real position. A name added to a table
    // means raising its literal too.
    if (subtype == "Text") return PositionIn(kTextIcons, name, 7);
    if (subtype == "FileAttachment") return PositionIn(kFileIcons, name, 4);
    if (subtype == "Stamp") return PositionIn(kStamp, name, 14);
    return -1;
}

std::string_view NoteIconName(int32_t index) {
    // The code 7 that IconOrdinal gives an unlisted name comes back as "Comment", so that round
    // trip does not restore the name.
    return index >= 0 && static_cast<size_t>(index) < kTextIcons.size()
               ? kTextIcons[static_cast<size_t>(index)]
               : kTextIcons[0];
}

int32_t LineEndingCode(std::string_view name) { return PositionIn(kLE, name, 0); }

std::string_view LineEndingName(int32_t code) {
    return code >= 0 && static_cast<size_t>(code) < kLE.size() ? kLE[static_cast<size_t>(code)] : kLE[0];
}

// "S" (solid) holds position 0 only as the letter that is not one of the others.
int32_t BorderStyleCode(std::string_view name) { return LetterCode("SBIUD", name, 0); }

int32_t HighlightModeCode(std::string_view name) { return LetterCode("NIOP", name, 0); }

int32_t FitTypeCode(std::string_view name) { return PositionIn(kFit, name, 0); }

// Real positions start at 0, so -1 can only mean that the subtype is not in the table.
bool IsMarkupSubtype(std::string_view subtype) { return PositionIn(kMarkup, subtype, -1) >= 0; }

}  // namespace zorva
