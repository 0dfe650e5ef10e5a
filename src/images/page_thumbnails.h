#pragma once

// Small pictures of pages, rendered through the render seam and written
// with their pages as /Thumb images.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

// The longest side of a thumbnail, in pixels.
inline constexpr int32_t kThumbnailSide = 106;

// One page's picture: packed RGB rows from the top, width * height * 3 bytes.
struct PageThumbnail {
    int32_t width = 0;
    int32_t height = 0;
    std::string pixels;
};

// The thumbnails of the document being built, keyed by 0-based page index;
// they follow their pages and go with the document on a reset.
class PageThumb final : public DocComponent {
public:
    explicit PageThumb(TRuzuvAduDoc&) {}
    void OnReset() override { thumbs.clear(); }
    void FollowPages(const std::vector<int32_t>& newIndex) override;

    // The page's thumbnail, or null when it has none.
    const PageThumbnail* Find(int32_t pageIndex) const;

    std::map<int32_t, PageThumbnail> thumbs;
};

// The thumbnail size of a page of w x h points: the longer side 106 pixels,
// the other in proportion, at least 1. False unless both sides are above 0.
bool ThumbnailSize(double w, double h, int32_t& width, int32_t& height);

// Renders the open page, or the last page when none is open, at thumbnail
// size and stores it for that page, replacing an earlier one. False with
// the reason in why when there is no such page or the render fails.
bool SetPageThumbnail(TRuzuvAduDoc& doc, std::string* why = nullptr);

}  // namespace zorva
