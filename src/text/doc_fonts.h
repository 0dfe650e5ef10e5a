#pragma once

// The fonts of a document: the font table with the programs, Type 1 and
// CID fonts behind its entries, the active font and size, the CMaps, the
// fallback fonts for characters the active font lacks, and the public
// records handed to hosts.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_component.h"
#include "fonts/font_pub.h"
#include "text/font_table.h"
#include "text/glyph_fallback.h"

namespace zorva {

class HostFontScan;
class TRuzuvAduDoc;

struct FontSettings {
    std::string textShaderName;
    std::string unicodeFallbackFontName;
    int fontFlagsOverride = 0;
    int fontWeight = 1000;
    int listFont = 0;
    // HTML text fonts: normal, bold, italic, bold italic.
    std::array<std::string, 4> htmlFonts{"Helvetica", "Helvetica", "Helvetica", "Helvetica"};
    std::vector<std::string> fontsNotToEmbed;
    std::array<int, 4> fontSearchOrder{0, 1, 2, 3};
    std::vector<std::string> fontSearchPaths;
    int fontStyleOverride = 0;
};

class DocFonts final : public DocComponent {
public:
    explicit DocFonts(TRuzuvAduDoc& doc);
    // Drops the font table, the active font and the fallback caches; the
    // settings, the CMap folder and list and the handed-out records stay.
    void OnReset() override;

    // Selects a standard font by family or base name and style bits (bit 0
    // bold, bit 1 italic) and makes it active at size: its 1-based handle,
    // -1 with error 352 when nothing matches, 0 without an open document.
    int32_t LoadFont(const std::string& name, int32_t style, double size, bool embed);
    // Makes the entry at handle - 1 active: 1, or 0 for a bad handle.
    int32_t ChangeFontByHandle(int32_t handle);
    const FontEntry* GetFontEntryByHandle(int32_t handle) const;
    // Index of the first entry with exactly this lookup name, or -1.
    int32_t FindFontEntry(std::string_view name) const;
    // "F" and the first number above n that no entry's alias uses.
    std::string NextFreeFontAlias(int32_t n) const;
    // The active entry; null when none is active or the active index no
    // longer lies inside the table (the table may have been compacted).
    const FontEntry* ActiveFontEntry() const;
    bool SetFontDifference(int32_t handle, int32_t code, const std::string& glyphName);
    void SetFontFlagsOverride(bool fixedPitch, bool serif, bool symbolic, bool script, bool italic,
                              bool allCaps, bool smallCaps, bool forceBold);
    // Names, path and descriptor flags of a font (handle or 1-based position).
    bool GetFontInfoExH(uint32_t handle, std::string& family, std::string& psName, std::string& baseFont,
                        std::string& path, uint32_t& vertical, uint32_t& flags, bool& trueType) const;

    // Program fonts: the loaded program of a handle (negative = active
    // font), null unless the entry is a loaded TrueType or OpenType font.
    const ZorvaTTFont* ResolveTTFontPtr(int32_t handle) const;
    // Loads a program from a file or from memory into the table and makes it
    // active: its handle, 0 on failure (error reported).
    int32_t LoadFontFromFile(const std::string& path, double size);
    int32_t LoadFontFromBuffer(std::string_view program, double size);
    // Two-byte glyph ids of text in program p, recording each glyph with the
    // code point that produced it; empty when p is not a program.
    std::string EncodeGIDs(int32_t program, std::u16string_view text);
    // Records the glyphs of text in the active program without writing:
    // the number of code units that reach a glyph other than 0.
    int32_t UpdateCurrentSubset(std::u16string_view text);
    // Metrics of a program font as fractions of the em, and its name.
    bool GetFontObjFields(int32_t handle, double& ascent, double& descent, double& capHeight,
                          std::string& name, uint32_t& value) const;
    // Metrics of a program font in 1/1000 em; outputs zeroed first.
    bool GetFontMetricsData(int32_t handle, double& ascent, double& descent, double& capHeight, double& zero1,
                            double& underlinePos, double& underlineThick, double& lineGap, double& maxAdvance,
                            double& italicAngle, double& zero2) const;

    // Loads a PFB or PFA program read from path (metrics from the .afm
    // beside it, else from the charstrings) as a new active entry: its
    // handle, 0 on failure.
    int32_t LoadType1FromFileH(const std::string& path, const std::string& file, double size);
    // Puts a standard or host font behind the entry of an enumerated record
    // and rebuilds the record in place: the entry's handle, 0 on failure.
    int32_t ReplaceFontH(const FntPub* record, const std::string& name);
    // The program bytes of the active TrueType or OpenType font.
    bool GetCurrentFontBytes(std::string& out) const;
    // Rebuilds fontPubs and hands each record to the callback; the count.
    int32_t EnumDocFontsH(void* userData, EnumDocFontsCallback callback);
    // A new public record of the font at a table position; null outside.
    std::unique_ptr<FntPub> BuildFntPub(int32_t position) const;

    // The CMap folder: stored when path is a folder, then its CMap files
    // (and those of its subfolders when recursive) counted; 0 otherwise.
    int32_t SetCMapDirCount(const std::string& path, bool recursive);
    // Adds Identity-H/-V, a built-in CMap or a file of the CMap folder to
    // the CMap list: its 1-based handle (the old one for a known name), -1
    // when the name is empty or found nowhere.
    int32_t LoadCMapH(const std::string& name);
    // The CMaps that the font table uses, in order of first use.
    std::vector<std::string> BuildActiveCMapList() const;
    // Describes entry index of the active list; the texts live in
    // cmapInfoStrings until the next call. False for an index outside it.
    bool GetCMapInfoH(int32_t index, const char*& name, const char*& registry, const char*& ordering,
                      const char*& description, const char*& extra, int32_t& supplement, int32_t& wMode,
                      uint32_t& one, uint32_t& zero, float& version);
    // Selects a new CID font over CMap handle (1-based in cmapNames) with
    // the host program of name: its font handle; -1 with error 40 for a bad
    // CMap handle; 0 when the CMap does not load. The identity CMaps select
    // a program font instead.
    int32_t SetCIDFontH(uint32_t cmapHandle, const std::string& name, int32_t style, double size, bool embed);
    // Records the mapped codes of bytes as used by CID font cidIndex.
    void MarkCIDCodes(int32_t cidIndex, std::string_view bytes);
    // The codes a CID entry shows for text (8-bit text as it is, UTF-16 as
    // big-endian units), recorded as used.
    std::string CIDTextCodes(const FontEntry& entry, std::u16string_view wide, std::string_view bytes);
    // Codes of text in the font of a resource alias, for content editing:
    // glyph ids of a program font or units of a UCS-2 CID font.
    bool FontCodeBytesForAlias(const std::string& alias, std::u16string_view text, std::string& out,
                               bool& twoByte);
    // The /ToUnicode CMap of a CID font for the given codes.
    std::string BuildCIDToUnicodeCMapH(int32_t cidIndex, const std::vector<uint32_t>& codes,
                                       const TCID2Uni& map, bool mapLoaded) const;

    // Host font path for a family and style (bits 0-1), cached per document.
    std::string SubstSystemFontPath(const std::string& name, int32_t style);
    // The document's one scan of the host's font folders.
    HostFontScan& HostScan();
    // Font-table indexes (not handles) below.
    bool FontHasGlyphW(int32_t index, uint16_t unit) const;
    int32_t LoadSubstFontIdx(const std::string& path);
    int32_t EnsureUnicodeFallbackFontIdx();
    int32_t ResolveGlyphFontIdx(uint16_t unit);
    int32_t ResolveGlyphFontIdxBase(uint16_t unit, int32_t base);
    int32_t ResolveNamedFontIdx(const std::string& name, bool bold, bool italic);
    void StampFontSizeH(int32_t index, double size);

    // Of the document being built.
    FontTables tables;
    int currentFont = -1;  // index in tables.fonts
    double fontSize = 12;
    GlyphFallbackTables glyphFallback;

    // Outliving a reset.
    FontSettings settings;
    // Texts handed out by the font information export.
    std::array<std::string, 4> fontInfoStrings;
    // Records handed to the host. Only the first livePubs name a font (those
    // of the last enumeration of this document); the others are kept and
    // refilled in place, so an address is never handed out for another
    // font's record while the document lives.
    FontPubList fontPubs;
    size_t livePubs = 0;
    // What the records of CID fonts point to, one per table position and
    // refilled in place like the records themselves.
    mutable std::vector<std::unique_ptr<FntPubCidData>> pubCidData;
    // The CMap folder and the CMap list: CMap handles stay valid for the
    // life of the document object.
    std::string cmapDir;
    bool cmapDirRecursive = false;
    std::vector<std::string> cmapNames;
    std::array<std::string, 4> cmapInfoStrings;  // name, registry, ordering, description

private:
    TRuzuvAduDoc& doc_;
};

}  // namespace zorva
