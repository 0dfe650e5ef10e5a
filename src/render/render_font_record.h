#pragma once

// The font record of the render bundle: what the text drawing needs of one
// font the content names, in the form it paints from.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fonts/cid_to_unicode.h"
#include "fonts/cmap_predefined.h"
#include "fonts/glyph_outline_type1.h"
#include "render/glyph_rasterizer.h"

namespace zorva {

using RMatrix = std::array<double, 6>;

// Vertical metrics of one CID range of a font that writes vertically: the
// glyph's origin sits (Vx, Vy) from its horizontal origin and the pen then
// moves by W1y (negative: down), all in 1/1000 of text space.
struct RVMetric {
    uint32_t First = 0;
    uint32_t Last = 0;
    int32_t W1y = -1000;
    int32_t Vx = 0;
    int32_t Vy = 880;
};

// The flattened outlines of a font, per code or CID: contours of points.
using RGlyphOutline = std::vector<RGlyphContour>;

// A font's outline table, shared by every copy of its record: the font
// memo and each page bundle naming the font hold one table, so handing a
// record to another page copies no outline and dropping a bundle frees
// none. Readers see a constant table; a builder edits it through Edit(),
// which first takes a private copy when another record shares it, so a
// change never reaches a record handed out before.
// Makes the outline of one slot of a table filled on first use; false when
// the glyph cannot be made (its slot stays empty).
class RGlyphSource {
public:
    virtual ~RGlyphSource() = default;
    virtual bool Make(size_t index, RGlyphOutline& out) const = 0;
};

class RGlyphTable {
public:
    using Table = std::vector<RGlyphOutline>;

    // A table of n slots whose outlines the source makes when a slot is
    // first read, so a large program costs only the glyphs a page draws.
    static RGlyphTable OnFirstUse(size_t n, std::shared_ptr<const RGlyphSource> source) {
        RGlyphTable t;
        t.table_ = std::make_shared<Table>(n);
        t.lazy_ = std::make_shared<Lazy>(n, std::move(source));
        return t;
    }

    size_t size() const { return table_ ? table_->size() : 0; }
    bool empty() const { return size() == 0; }
    const RGlyphOutline& operator[](size_t i) const {
        if (lazy_) lazy_->Ensure(i, *table_);
        return (*table_)[i];
    }
    // Whether slot i holds a glyph that could be made (always, for a table
    // filled up front).
    bool Made(size_t i) const {
        if (!lazy_ || i >= size()) return true;
        return lazy_->Ensure(i, *table_);
    }
    // The outlines made so far; a table filled on first use shows none, as
    // its slots may be filling on another thread.
    Table::const_iterator begin() const {
        return table_ && !lazy_ ? table_->cbegin() : Table::const_iterator{};
    }
    Table::const_iterator end() const { return table_ && !lazy_ ? table_->cend() : Table::const_iterator{}; }

    // The table for filling, this record's own.
    Table& Edit() {
        if (lazy_) {
            // Every slot made into a table of its own, filled up front.
            auto whole = std::make_shared<Table>(table_->size());
            for (size_t i = 0; i < whole->size(); ++i) (*whole)[i] = std::as_const(*this)[i];
            table_ = std::move(whole);
            lazy_.reset();
            return *table_;
        }
        if (!table_)
            table_ = std::make_shared<Table>();
        else if (table_.use_count() != 1)
            table_ = std::make_shared<Table>(*table_);
        return *table_;
    }
    // Indexing a record that is not constant is an edit: it unshares. The
    // readers hold their fonts constant and index without a copy.
    RGlyphOutline& operator[](size_t i) { return Edit()[i]; }
    void assign(size_t n, const RGlyphOutline& outline) { Edit().assign(n, outline); }
    void resize(size_t n) { Edit().resize(n); }
    void clear() {
        table_.reset();
        lazy_.reset();
    }
    // Whether both name the same table (not merely equal ones).
    bool SharesWith(const RGlyphTable& other) const { return table_ && table_ == other.table_; }

private:
    // The slots' states (0 not made yet, 1 made, 2 cannot be made), shared
    // by every record holding the table; a slot is written once, under the
    // lock, and read without it once its state says made.
    struct Lazy {
        Lazy(size_t n, std::shared_ptr<const RGlyphSource> s)
            : source(std::move(s)), state(std::make_unique<std::atomic<uint8_t>[]>(n)) {}
        bool Ensure(size_t i, Table& table) {
            uint8_t st = state[i].load(std::memory_order_acquire);
            if (st == 0) {
                const std::lock_guard<std::mutex> hold(lock);
                st = state[i].load(std::memory_order_relaxed);
                if (st == 0) {
                    st = source->Make(i, table[i]) ? 1 : 2;
                    if (st == 2) table[i].clear();
                    state[i].store(st, std::memory_order_release);
                }
            }
            return st == 1;
        }
        std::shared_ptr<const RGlyphSource> source;
        std::unique_ptr<std::atomic<uint8_t>[]> state;
        std::mutex lock;
    };
    std::shared_ptr<Table> table_;
    std::shared_ptr<Lazy> lazy_;
};

struct RFont {
    std::string Name;
    bool HasProgram = false;
    bool SingleByte = false;
    bool HasOutlines = false;
    bool IsType3 = false;
    bool Bold = false;
    bool Italic = false;
    std::string Family;
    FontProgram Program;  // shared immutable program bytes with their hash
    // /FirstChar and /Widths of a simple font; codes they do not cover take
    // MissingWidth. Empty Widths: the program's own advances apply.
    int32_t FirstChar = 0;
    std::vector<int32_t> Widths;
    int32_t MissingWidth = 0;
    std::vector<uint16_t> CIDToGID;
    // A simple TrueType font, or an outline font with FillsByIndex: the
    // glyph of each 8-bit code in Program (0: none).
    std::vector<uint16_t> CodeToGID;
    // An outline font (Type 1 or CFF) whose own program, in Program, draws
    // its filled text through the rasterizer as readers draw it; the
    // outlines serve the other render modes.
    bool FillsByIndex = false;
    bool HasCMap = false;
    TPredefCMap CMap;
    bool HostCIDFont = false;
    // A composite font without a program whose /ToUnicode leads its CIDs to
    // characters: drawn by character through the family's substitute.
    bool UnicodeSubstitute = false;
    // A composite font placed by its /W widths: Widths from CID 0 (empty
    // when /W names none), MissingWidth the /DW.
    bool WidthsByCID = false;
    bool HasCIDToUnicode = false;
    TCID2Uni CIDToUnicode;
    int32_t UnitsPerEm = 1000;
    RGlyphTable Glyphs;  // per code or CID, contours, flattened
    std::vector<int32_t> Advances;
    RMatrix FontMatrix{0.001, 0, 0, 0.001, 0, 0};
    std::vector<std::string> Type3Procs;
    // A Type 3 font's /Widths as written, from FirstChar: they are in glyph
    // space, where a matrix of unit scale makes them fractions. Empty: the
    // whole Widths serve.
    std::vector<double> Type3Widths;
    // Writing mode 1. CIDs that no W2 range holds (the first range holding
    // a CID wins) sit at half their horizontal advance across and DW2[0]
    // up, and advance by DW2[1].
    bool Vertical = false;
    std::array<int32_t, 2> DW2{880, -1000};
    std::vector<RVMetric> W2;
};

// The dictionary width of a simple font's code in 1/1000 text space:
// its /Widths entry, else the MissingWidth.
inline int32_t SimpleFontWidth(const RFont& font, uint32_t code) {
    const int64_t j = static_cast<int64_t>(code) - font.FirstChar;
    if (j >= 0 && static_cast<uint64_t>(j) < font.Widths.size()) return font.Widths[static_cast<size_t>(j)];
    return font.MissingWidth;
}

}  // namespace zorva
