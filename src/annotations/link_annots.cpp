#include <utility>

#include "annotations/annot_creators.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/navigation.h"

namespace zorva {

namespace {

// A link record on the current page, rectangle mapped; the caller sets the
// target. Links have no subtype in the record: the link kind classifies them.
Annot NewLink(const TRuzuvAduDoc& doc, double x, double y, double w, double h, int32_t linkKind) {
    Annot a = NewAnnotRecord(doc, kAnnotLink, "");
    a.rect = ComputeAnnotRect(doc, x, y, w, h);
    a.linkKind = linkKind;
    return a;
}

}  // namespace

uint32_t AddPageLinkH(TRuzuvAduDoc& doc, double x, double y, double w, double h, int32_t destPage,
                      int32_t destType, const std::array<double, 4>& values) {
    // The target page may not exist yet: pages can be added before the save.
    if (!CanCreateAnnot(doc) || destPage <= 0) return 0;
    Annot a = NewLink(doc, x, y, w, h, 0);
    a.destPage = destPage;
    a.destType = destType;
    // Destination values are written as given; only the rectangle follows
    // the page's coordinate settings.
    a.destValues = values;
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

uint32_t AddNamedDestLinkH(TRuzuvAduDoc& doc, double x, double y, double w, double h,
                           const std::string& name) {
    if (!CanCreateAnnot(doc) || name.empty()) return 0;
    Annot a = NewLink(doc, x, y, w, h, 1);
    a.namedDest = name;
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

uint32_t AddNamedDestLinkByHandleH(TRuzuvAduDoc& doc, double x, double y, double w, double h, int32_t index) {
    const auto& rows = doc.Part<Navigation>().tables.dests.rows;
    if (index <= 0 || static_cast<size_t>(index) > rows.size()) return 0;
    // A deleted destination keeps its row with an empty name.
    const std::string name = rows[static_cast<size_t>(index) - 1].name;
    if (name.empty()) return 0;
    return AddNamedDestLinkH(doc, x, y, w, h, name);
}

uint32_t AddWebLink(TRuzuvAduDoc& doc, double x, double y, double w, double h, const std::string& uri) {
    // An empty address is accepted and written as an empty URI.
    if (!CanCreateAnnot(doc)) return 0;
    Annot a = NewLink(doc, x, y, w, h, 2);
    a.uri = uri;
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

uint32_t AddFileLinkH(TRuzuvAduDoc& doc, double x, double y, double w, double h, const std::string& file) {
    if (!CanCreateAnnot(doc) || file.empty()) return 0;
    Annot a = NewLink(doc, x, y, w, h, 3);
    a.filePath = file;
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

uint32_t FindLinkAnnotH(TRuzuvAduDoc& doc, const std::string& uri) {
    for (const Annot& a : doc.Part<Annotations>().table)
        if (a.linkKind == 2 && a.uri == uri) return a.handle;
    return 0;
}

}  // namespace zorva
