#pragma once

// Shown strings of content text rewritten in place: every string is read,
// its value possibly changed, and written back through the string encoders,
// while everything between strings is copied as it stands. Comments and
// the data of inline images are copied untouched: a "(" or "<" there starts
// no string.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorva {

class TRuzuvAduDoc;

// Token ends in content text, for scanners of raw content. Each returns the
// position one past its token, or the content's end when the token never
// closes.
// The literal string opening at pos (nesting and backslashes honoured).
size_t LiteralEnd(std::string_view content, size_t pos);
// The hexadecimal string opening at pos: behind the next ">".
size_t HexEnd(std::string_view content, size_t pos);
// The dictionary opening at pos with "<<", nested dictionaries and strings
// read whole.
size_t ContentDictEnd(std::string_view content, size_t pos);
// Where a comment (to its line end) or an inline image's data (from ID to
// its EI) that starts at pos ends; pos itself when none starts there.
// Neither may be read as tokens: their "(" and "<" are data.
size_t OpaqueEnd(std::string_view content, size_t pos);

// Every scanner takes split, a byte position in content (the end of the
// part an imported page copied from its file; -1 for none), and moves it
// to the same place in the new content, so the split survives the edit.

// Every string whose value contains from has each occurrence replaced by
// to; count = number of strings changed. An empty from changes nothing.
std::string PsrReplaceShowText(std::string_view content, std::string_view from, std::string_view to,
                               int32_t& count, int64_t* split = nullptr);
// At most one string changes (count 0 or 1). whole: the occurrence-th
// string whose value equals from becomes to; else the first value holding
// from has every occurrence replaced. An occurrence below 1 never matches.
std::string PsrReplaceShowTextOne(std::string_view content, std::string_view from, std::string_view to,
                                  int32_t occurrence, bool whole, int32_t& count, int64_t* split = nullptr);
// The n-th (0-based) non-empty literal string becomes text; hexadecimal
// strings and dictionaries are copied unchanged and not counted.
std::string PsrReplaceNthShowText(std::string_view content, std::string_view text, int32_t n,
                                  int32_t& count, int64_t* split = nullptr);
// The string at byte position pos (its "(" or "<") becomes text; count 0
// or 1.
std::string PsrReplaceShowTextAt(std::string_view content, size_t pos, std::string_view text,
                                 int32_t& count, int64_t* split = nullptr);

// The byte position of the first string a Tj shows, or the first string
// of a TJ array; false when no such operator shows one.
bool PsrFirstShowStringPos(std::string_view content, size_t& pos);

// The open page's first shown string becomes text; false (page unchanged)
// without an open page or without such a string.
bool ReplaceFirstPageText(TRuzuvAduDoc& doc, std::string_view text);
// The open page's n-th literal string becomes text (see
// PsrReplaceNthShowText); false (page unchanged) when there is none.
bool ReplaceNthPageText(TRuzuvAduDoc& doc, int32_t n, std::string_view text);

}  // namespace zorva
