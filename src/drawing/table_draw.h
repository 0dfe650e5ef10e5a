#pragma once

// Drawing a table onto the current page of a document: backgrounds, borders
// with one dashed side, wrapped or rotated text, images, templates, nested
// tables and cell links. A long table stops at a height limit and remembers
// the row to go on with, so a host spreads it over pages one call at a time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;
class TZorvaTable;

// Draws the table with its top-left corner at (x, y) in the document's
// coordinates, continuing at the table's next row; maxHeight <= 0 means no
// limit, and the first row of a call is drawn however tall. Returns the sum
// of the heights of the rows drawn; 0 when no document was started or no
// page is open (the row cursor is left alone then).
double DrawTable(TRuzuvAduDoc& doc, TZorvaTable& table, double x, double y, double maxHeight);

// Each byte as the code unit of the same value.
std::u16string WidenBytes(std::string_view bytes);
// Pieces between line feeds: n line feeds give n + 1 pieces.
std::vector<std::u16string> SplitU16(std::u16string_view text, char16_t separator = u'\n');
// Pixel size from the header of a PNG, BMP or JPEG file; false when the
// file cannot be read or its header gives none.
bool ImageFilePixelSize(const std::string& path, int32_t& width, int32_t& height);

}  // namespace zorva
