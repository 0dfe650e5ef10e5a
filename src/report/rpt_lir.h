#pragma once

// The laid-out report: pages of positioned nodes in millimetres, origin at the
// top-left corner of the page, y downwards. The layout run fills it; every
// output only reads it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/rpt_model.h"

namespace zorva {

// Stands where the total page count belongs until the run knows it:
// U+0001, "TP", U+0001.
inline constexpr std::string_view RPT_PH_TOTALPAGES{"\x01TP\x01", 4};

enum : int32_t {
    kRptLirText = 0,
    kRptLirRect = 1,  // rectangle or other shape
    kRptLirLine = 2,
    kRptLirImage = 3,
    kRptLirBarcode = 4,
};

struct TRptLirNode {
    int32_t kind = kRptLirText;
    double x = 0;  // top-left corner; a line's start point
    double y = 0;
    double w = 0;  // 0 for a line
    double h = 0;
    // Not owned: the compiled report or the document owns it. May be null
    // for a line whose element names no existing style.
    const TRptStyle* style = nullptr;
    double rotation = 0;
    std::string text;    // shown text; a barcode's content
    bool hasPh = false;  // text holds RPT_PH_TOTALPAGES
    // Height of the part of a taller text block already shown above this
    // node's top edge (in an earlier column or page).
    double textSkip = 0;
    double x2 = 0;  // a line's end point
    double y2 = 0;
    TRptLineDash dash = kRptDashSolid;
    int32_t cap = 0;
    bool doubleLine = false;
    PackedColor color = 0;
    double lineWidth = 0;
    std::string source;
    bool stretch = false;
    int32_t barcodeType = 0;
    TRptShapeKind shapeKind = kRptShapeRectangle;
    bool wordWrap = false;
    TRptBandKind bandKind = kRptBandReportHeader;
    int32_t rowNo = 0;  // row of the main dataset when made; 0 without one
    std::string elemName;
};

class TRptLirPage {
public:
    // Exactly `count` nodes; spare slots are the vector's capacity.
    std::vector<TRptLirNode> nodes;
    int32_t count = 0;
    int32_t number = 0;  // 1-based

    // Copies the node in; a full array first grows to twice its slots plus 32.
    void Add(const TRptLirNode& node);
    int32_t Count() const { return count; }
    // A copy of the node at 0..Count()-1; std::out_of_range otherwise.
    TRptLirNode Node(int32_t index) const;
    // Replaces the node's text and clears its hasPh; std::out_of_range for a bad index.
    void SetText(int32_t index, const std::string& text);
};

// An object kept alive for the nodes, with the function that deletes it.
struct TRptOwnedObject {
    void* object;
    void (*deleter)(void*);
};

class TRptLirDoc {
public:
    TRptLirDoc() = default;
    // Deletes the pages, the owned styles, then each owned object in list
    // order, then the default style.
    ~TRptLirDoc();
    TRptLirDoc(const TRptLirDoc&) = delete;
    TRptLirDoc& operator=(const TRptLirDoc&) = delete;

    std::vector<std::unique_ptr<TRptLirPage>> pages;  // exactly pageCount pages
    int32_t pageCount = 0;
    std::vector<std::unique_ptr<TRptStyle>> ownedStyles;  // adopted from subreport runs
    std::vector<TRptOwnedObject> ownedObjects;            // the compiled subreports
    double pageWidth = 0;
    double pageHeight = 0;
    // Nodes of elements without a known style point here; may be null.
    std::unique_ptr<TRptStyle> defaultStyle;

    // Appends an empty page numbered with the new page count; borrowed.
    // A full array first grows to twice its size plus 8.
    TRptLirPage* NewPage();
    int32_t PageCount() const { return pageCount; }
    // The page at 0..PageCount()-1 (borrowed); std::out_of_range otherwise.
    TRptLirPage* Page(int32_t index) const;
    // Keeps the style alive with the document; returns it (borrowed). Null is ignored.
    TRptStyle* AdoptOwned(std::unique_ptr<TRptStyle> style);
    // Keeps any object alive with the document, deleted as its own type. Null is ignored.
    template <class T>
    T* AdoptOwnedAny(std::unique_ptr<T> object) {
        if (!object) return nullptr;
        ownedObjects.push_back(TRptOwnedObject{object.get(), [](void* p) { delete static_cast<T*>(p); }});
        return object.release();
    }
};

// Every field zero, empty or null (kind 0).
TRptLirNode RptLirBlankNode();
TRptLirNode RptLirTextNode(double x, double y, double w, double h, const std::string& text,
                           const TRptStyle* style, bool wrap);
TRptLirNode RptLirRectNode(double x, double y, double w, double h, const TRptStyle* style,
                           TRptShapeKind shapeKind);
// w and h stay 0; the end point goes to x2, y2.
TRptLirNode RptLirLineNode(double x1, double y1, double x2, double y2, const TRptStyle* style);

}  // namespace zorva
