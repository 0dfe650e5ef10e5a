#pragma once

// The resources the EMF and WMF converters ask for while they write content
// text. The converters know nothing of the document: the document binds
// these for one drawing and records every name it hands back on the surface
// that receives the text, so the converters may name it at once.

#include <functional>
#include <string>
#include <string_view>

namespace zorva {

// A complete image file in memory to the image's resource name; "" when the
// bytes are no image the document can use (the converter then draws
// nothing for it).
using MetafileImageCallback = std::function<std::string(const std::string& imageBytes)>;
// A face name (8-bit) with its style to a font resource name; never "".
using MetafileFontCallback = std::function<std::string(const std::string& face, bool bold, bool italic)>;
// A font resource name and UTF-16 units to a complete string operand that
// can stand before "Tj" ("<...>" of glyph ids); "" when the font has none,
// and the converter writes a literal string instead.
using MetafileGlyphCallback = std::function<std::string(const std::string& fontAlias, std::u16string_view units)>;

struct MetafileResourceCallbacks {
    MetafileImageCallback imageCb;
    MetafileFontCallback fontCb;
    MetafileGlyphCallback glyphCb;
};

}  // namespace zorva
