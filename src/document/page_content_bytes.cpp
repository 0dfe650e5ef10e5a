/*
 * Hands out a page's content text, unfiltered or with the hidden optional content removed, and
 * gives the view box and quarter turns for its rendered bitmap. The page functions look up their
 * 0-based index through one bounds check, and a miss gives false or zeros. The render path filters
 * in two passes, first by group number and then by membership alias. The rotation works on plain
 * pixel rows and touches no document.
 */
#include "document/page_content_bytes.h"

#include <algorithm>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/optional_content.h"
#include "document/page.h"
#include "foundation/content_writer.h"

namespace zorva {

namespace {

// The page stays owned by the document's list, so the pointer is good only while that entry
// exists.
TRuzuvAduPage* PageAt(TRuzuvAduDoc& doc, int32_t pageIndex) {
    const auto& pages = doc.content.pages;
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= pages.size()) return nullptr;
    return pages[static_cast<size_t>(pageIndex)].get();
}

// Whether a membership shows its content, by its policy over the current
// states of its groups; an unknown policy reads as AnyOn, as readers do.
bool MembershipVisible(const OcMembership& m, const std::vector<OcgEntry>& groups) {
    // With groups {on, off} and members {0, 1, 9}, index 9 is skipped, so known is 2 and on is 1:
    // AnyOn and AnyOff show the content, AllOn and AllOff hide it.
    int32_t on = 0;
    int32_t known = 0;
    for (int32_t i : m.members) {
        if (i < 0 || static_cast<size_t>(i) >= groups.size()) continue;
        ++known;
        if (groups[static_cast<size_t>(i)].state) ++on;
    }
    // Without this exit, AnyOff (0 < 0) and AnyOn (0 > 0) would hide a membership that names no
    // existing group.
    if (known == 0) return true;
    switch (m.policy) {
        case 0:
            return on == 0;  // AllOff
        case 1:
            return on == known;  // AllOn
        case 2:
            return on < known;  // AnyOff
        default:
            return on > 0;  // AnyOn
    }
}

}  // namespace

bool GetPageContentBytes(TRuzuvAduDoc& doc, int32_t pageIndex, std::string& content) {
    content.clear();
    TRuzuvAduPage* page = PageAt(doc, pageIndex);
    if (!page) return false;
    MaterializeImportedPage(&doc, page);
    // A page without a writer still counts as success and leaves content empty.
    if (const RuzuvAduContent* writer = page->Content()) content = writer->Buffer();
    return true;
}

bool GetPageRenderContent(TRuzuvAduDoc& doc, int32_t pageIndex, std::string& content) {
    content.clear();
    TRuzuvAduPage* page = PageAt(doc, pageIndex);
    if (!page) return false;
    // The filter decodes content the page keeps as stored for this render
    // only: the render's copy is then the one decoded copy.
    OptionalContent& oc = doc.Part<OptionalContent>();
    const OptionalContentTables& tables = oc.tables;
    // The default configuration the writer stores hides the groups that are
    // off now.
    std::vector<int32_t> hidden;
    // The filter takes 1-based group numbers, so an off group at index 0 is passed as 1.
    for (size_t i = 0; i < tables.groups.size(); ++i)
        if (!tables.groups[i].state) hidden.push_back(static_cast<int32_t>(i) + 1);
    if (!oc.GetPageContentFiltered(pageIndex, hidden, content)) return false;
    std::vector<std::string> hiddenMemberships;
    // A membership without an alias is passed over, as the second pass finds sections by that
    // name.
    for (const OcMembership& m : tables.memberships)
        if (!m.alias.empty() && !MembershipVisible(m, tables.groups)) hiddenMemberships.push_back(m.alias);
    if (!hiddenMemberships.empty()) content = FilterOptionalContent(content, hiddenMemberships);
    return true;
}

std::array<double, 4> WholePageViewBox(TRuzuvAduDoc& doc, int32_t pageIndex) {
    const TRuzuvAduPage* page = PageAt(doc, pageIndex);
    if (!page) return {};
    if (page->boxOffset) {
        // The box corners may come in either order, so the smaller value of each pair is the
        // origin: {0, 800, 600, 0} starts at (0, 0).
        const auto& box = page->sourceMediaBox;
        return {std::min(box[0], box[2]), std::min(box[1], box[3]), page->width, page->height};
    }
    return {0, 0, page->width, page->height};
}

// src must not point into dst, because the resize may move that memory and the writes would
// overwrite unread pixels.
void RotateRGB(const uint8_t* src, int32_t width, int32_t height, int32_t angle, std::string& dst,
               int32_t& newWidth, int32_t& newHeight) {
    newWidth = width;
    newHeight = height;
    if (!src || width <= 0 || height <= 0) {
        dst.clear();
        return;
    }
    // In C++ the remainder keeps the sign, hence the second step: -90 becomes 270 and 450 becomes
    // 90.
    const int32_t r = ((angle % 360) + 360) % 360;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    // Both sides are below 2^31, so the byte count fits 64 bits.
    dst.resize(w * h * 3);
    if (r == 0) {
        std::copy(src, src + w * h * 3, reinterpret_cast<uint8_t*>(dst.data()));
        return;
    }
    size_t nw = w;
    if (r != 180) {
        newWidth = height;
        newHeight = width;
        nw = h;
    }
    uint8_t* out = reinterpret_cast<uint8_t*>(dst.data());
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* row = src + y * w * 3;
        for (size_t x = 0; x < w; ++x) {
            size_t dx, dy;
            if (r == 180) {
                dx = w - 1 - x;
                dy = h - 1 - y;
            } else if (r == 90) {
                // In a 3 x 2 bitmap the top left pixel lands at column 1, row 0, the top right of
                // the 2 x 3 result.
                dx = h - 1 - y;
                dy = x;
            } else {
                // Here the same pixel lands at column 0, row 2, the bottom left.
                dx = y;
                dy = w - 1 - x;
            }
            uint8_t* d = out + (dy * nw + dx) * 3;
            d[0] = row[x * 3];
            d[1] = row[x * 3 + 1];
            d[2] = row[x * 3 + 2];
        }
    }
}

}  // namespace zorva
