#pragma once

// Drawing EMF and WMF bytes into the current surface of a document: the
// converter is chosen by the bytes, the target rectangle corrected for
// top-down page coordinates, the resources the converters ask for answered
// by the document, and the converted content appended. Also the size a
// metafile announces, which needs no document.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "vector/emf/metafile_callbacks.h"

namespace zorva {

class TRuzuvAduDoc;

// A metafile's announced rectangle: the EMF header's bounds (device
// units), or 0, 0 and the placeable WMF's box size (its logical units).
struct MetafileRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// At least 44 bytes with " EMF" at byte 40: the EMF converter's input.
bool IsEmfBytes(std::string_view bytes);

// The announced rectangle of an EMF or a placeable WMF; false, `rect`
// untouched, for anything else (a plain WMF announces no size).
bool MetafileBoundsStatic(std::string_view bytes, MetafileRect& rect);

// The standard-14 font that stands in for a face no host font file holds:
// Courier, Helvetica or Times in the asked style, or Symbol or ZapfDingbats.
std::string StandardFontForFace(std::string_view face, bool bold, bool italic);

// The converters' resource requests answered by one document for one
// drawing; every name handed back is recorded on the current surface.
class MetafileDocServices {
public:
    explicit MetafileDocServices(TRuzuvAduDoc& doc) : doc_(doc) {}
    // Callbacks that refer to this object: it must outlive the conversion.
    MetafileResourceCallbacks Bind();

    // A new image entry for each call (equal bitmaps are not shared); ""
    // for bytes no image loader takes.
    std::string Image(const std::string& bytes);
    // A host TrueType font of that face and style when the host has one
    // (loaded for embedding), else the standard-14 stand-in. The document's
    // active font, its size and name are as they were afterwards.
    std::string Font(const std::string& face, bool bold, bool italic);
    // "<...>" of the glyph ids of the units in a TrueType font entry (the
    // glyphs are recorded for the subset); "" for any other font.
    std::string Glyphs(const std::string& fontAlias, std::u16string_view units);

private:
    TRuzuvAduDoc& doc_;
};

// Why a drawing was not made.
enum class MetafileDrawStatus {
    kDrawn,
    kNoPage,    // no open document, no current page or no content writer
    kRejected,  // the converter refused the bytes (nothing appended)
    kThrew,     // the converter threw a std::exception, reported as malformed
};

// The converters a drawing runs; tests put their own in place.
struct MetafileConverters {
    std::function<bool(std::string_view bytes, double x, double y, double w, double h,
                       const std::string& defFont, const MetafileResourceCallbacks& callbacks, uint32_t flags,
                       std::string& out, double patternDist)>
        emf;
    std::function<bool(std::string_view bytes, double x, double y, double w, double h,
                       const std::string& defFont, const MetafileResourceCallbacks& callbacks, uint32_t flags,
                       std::string& out, int32_t defaultWidth, int32_t defaultHeight)>
        wmf;
};
const MetafileConverters& StandardMetafileConverters();

// Draws EMF or WMF bytes into the target rectangle (x, y its lower-left
// corner in the coordinates of the drawing calls, its upper-left one with
// top-down coordinates; a width or height of 0 or less follows from the
// metafile's aspect). A converter that throws a std::exception is reported
// as "InsertMetafile: malformed metafile."; other failures only set
// `status`. Font and image entries made on the way stay either way.
bool DrawMetafileBytes(TRuzuvAduDoc& doc, std::string_view bytes, double x, double y, double width,
                       double height, MetafileDrawStatus* status = nullptr);
bool DrawMetafileBytesWith(TRuzuvAduDoc& doc, const MetafileConverters& converters, std::string_view bytes,
                           double x, double y, double width, double height,
                           MetafileDrawStatus* status = nullptr);

}  // namespace zorva
