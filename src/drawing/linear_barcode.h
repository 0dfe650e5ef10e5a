#pragma once

// An encoded linear, postal or stacked barcode: what every linear encoder
// returns and what the linear drawing paints.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zorva {

enum LinearBarcodeKind : int32_t {
    kBarsKind = 0,        // bars: module pattern with an optional text line
    kFourStateKind = 1,   // states: 'F' full, 'A' ascender, 'D' descender, else tracker
    kTwoHeightKind = 2,   // states: '1' tall, else short
    kStackedRowsKind = 3  // rows, rowHeights, separator
};

// Moved, never copied: a symbol can be long, and nothing needs two of it.
// A moved-from record keeps ok and kind but loses its strings and lists.
struct LinearBarcode {
    bool ok = false;
    int32_t kind = kBarsKind;
    std::string bars;                 // '1' dark module, anything else light
    std::string states;               // one character per bar (kinds 1 and 2)
    std::string text;                 // human-readable line (kind 0 only)
    std::vector<std::string> rows;    // module patterns, top row first
    std::vector<double> rowHeights;   // relative heights, one per row
    std::string separator;            // between rows: "" none, "X" a full bar, else a pattern

    LinearBarcode() = default;
    LinearBarcode(const LinearBarcode&) = delete;
    LinearBarcode& operator=(const LinearBarcode&) = delete;
    LinearBarcode(LinearBarcode&& other) noexcept { TakeFrom(other); }
    LinearBarcode& operator=(LinearBarcode&& other) noexcept {
        if (this != &other) TakeFrom(other);
        return *this;
    }
    ~LinearBarcode() = default;

private:
    void TakeFrom(LinearBarcode& other) noexcept {
        ok = other.ok;
        kind = other.kind;
        bars = std::move(other.bars);
        states = std::move(other.states);
        text = std::move(other.text);
        rows = std::move(other.rows);
        rowHeights = std::move(other.rowHeights);
        separator = std::move(other.separator);
        other.bars.clear();
        other.states.clear();
        other.text.clear();
        other.rows.clear();
        other.rowHeights.clear();
        other.separator.clear();
    }
};

// An accepted bar pattern (kind 0) with its human-readable line.
inline LinearBarcode BarsSymbol(std::string bars, std::string text) {
    LinearBarcode r;
    r.ok = true;
    r.kind = kBarsKind;
    r.bars = std::move(bars);
    r.text = std::move(text);
    return r;
}

}  // namespace zorva
