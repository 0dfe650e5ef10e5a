/*
 * Builds and searches the report definition and translates between kind numbers and their names.
 * The report owns its styles and bands, and a band its elements; lookups hand out borrowed
 * pointers into them.
 */
#include "report/rpt_model.h"

#include <iterator>

#include "foundation/strings.h"

namespace zorva {

TRptElement* TRptBand::AddElement(std::unique_ptr<TRptElement> element) {
    if (!element) return nullptr;
    elements.push_back(std::move(element));
    // The pointer addresses the element itself, not the vector slot, so later appends do not
    // invalidate it.
    return elements.back().get();
}

TRptReport::TRptReport() : page(std::make_unique<TRptPageDef>()) {}

TRptStyle* TRptReport::AddStyle(std::unique_ptr<TRptStyle> style) {
    if (!style) return nullptr;
    styles.push_back(std::move(style));
    return styles.back().get();
}

TRptBand* TRptReport::AddBand(std::unique_ptr<TRptBand> band) {
    if (!band) return nullptr;
    bands.push_back(std::move(band));
    return bands.back().get();
}

void TRptReport::AddDataSource(const TRptDataSourceDef& def) { datasources.push_back(def); }

void TRptReport::AddParam(const TRptParamDef& def) { params.push_back(def); }

void TRptReport::AddVariable(const TRptVariableDef& def) { variables.push_back(def); }

// Scans in list order, so the earlier of two styles with equal names wins.
TRptStyle* TRptReport::FindStyle(std::string_view styleName) const {
    for (const auto& style : styles)
        if (dstr::SameText(style->name, styleName)) return style.get();
    return nullptr;
}

TRptBand* TRptReport::FindBand(std::string_view bandName) const {
    for (const auto& band : bands)
        if (dstr::SameText(band->name, bandName)) return band.get();
    return nullptr;
}

std::vector<TRptBand*> TRptReport::BandsOf(TRptBandKind kind) const {
    std::vector<TRptBand*> found;
    for (const auto& band : bands)
        if (band->kind == kind) found.push_back(band.get());
    return found;
}

// An enum value read from outside may be any 32-bit number, hence the range test: 9 gives
// "background", 10 gives "unknown".
std::string_view RptBandKindName(TRptBandKind kind) {
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(BandNames))) return "unknown";
    return BandNames[kind];
}

std::string_view RptElementKindName(TRptElementKind kind) {
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(ElemNames))) return "unknown";
    return ElemNames[kind];
}

// The table index becomes the kind, so "Detail" matches entry 3 and yields kRptBandDetail;
// BandNames must keep the order of the enum.
bool RptBandKindFromName(std::string_view name, TRptBandKind& out) {
    for (size_t i = 0; i < std::size(BandNames); ++i) {
        if (dstr::SameText(name, BandNames[i])) {
            out = static_cast<TRptBandKind>(i);
            return true;
        }
    }
    out = kRptBandDetail;
    return false;
}

}  // namespace zorva
