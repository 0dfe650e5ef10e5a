// Header and footer lines: the simple save-time lines and the immediate
// stamping of up to six slots, with the settings it leaves behind.

#include <algorithm>
#include <array>

#include "document/color_space_table.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "text/decor_scope.h"
#include "text/decorations.h"
#include "text/doc_fonts.h"
#include "text/shown_page.h"
#include "text/text_output.h"

namespace zorva {

namespace {

// Three places in the header and three in the footer.
constexpr int32_t kSlots = 6;
// Size of a page that has gone missing while stamping (US Letter).
constexpr double kFallbackWidth = 612;
constexpr double kFallbackHeight = 792;

// Settles the defaults once, so the drawing side need not: a first page below 2 becomes 1, and a
// size that is not above 0 becomes 10. Three empty texts leave set false.
HeaderFooterLine MakeLine(std::u16string_view left, std::u16string_view centre, std::u16string_view right,
                          uint32_t color, int32_t firstPage, double size) {
    HeaderFooterLine line;
    line.left = left;
    line.centre = centre;
    line.right = right;
    line.color = color;
    line.firstPage = firstPage < 2 ? 1 : firstPage;
    line.size = size > 0 ? size : 10;
    line.set = !left.empty() || !centre.empty() || !right.empty();
    return line;
}

// The request's slots by index, colours resolved; false when one is refused.
bool CollectSlots(const HdrFtrInitCpp& request, const std::vector<HdrFtrSlotCpp>& slots,
                  std::array<HdrFtrSlotCpp, kSlots>& work) {
    bool any = false;
    for (const HdrFtrSlotCpp& slot : slots) {
        // An unused or empty slot is passed over without refusing the request; only when no slot
        // is left does the final result turn false.
        if (!slot.used || slot.text.empty()) continue;
        if (slot.position > 2) return false;
        // Header slots take 0 to 2 and footer slots 3 to 5, so a centred footer (position 1) lands
        // at 4. The settings XML stores the same index.
        const size_t index = slot.position + (slot.header ? 0 : 3);
        // Two filled slots for one place are refused, and so is a slot font without a positive
        // size. A size without a font passes, because stamping then uses the running size instead.
        if (work[index].used || (!slot.font.empty() && !(slot.size > 0))) return false;
        HdrFtrSlotCpp& w = work[index];
        w = slot;
        // The value and its colour space are taken together, as the number means nothing without
        // the space.
        if (slot.inheritColor) {
            w.color = request.color;
            w.cs = request.cs;
        }
        // Done after the inheritance, so a space outside 0 to 2 falls back to 0 whether it came
        // from the slot or the request.
        if (w.cs < 0 || w.cs > 2) w.cs = 0;
        any = true;
    }
    return any;
}

// With flags 2, pages 1, 3 and 5 pass; with flags 1, pages 2 and 4; with 3, both kinds.
bool PageSelected(uint32_t flags, int32_t page) { return (flags & (page % 2 == 1 ? 2u : 1u)) != 0; }

}  // namespace

void Decorations::SetPageHeaderH(std::u16string_view left, std::u16string_view centre,
                                 std::u16string_view right, uint32_t color, int32_t firstPage, double size) {
    settings.header = MakeLine(left, centre, right, color, firstPage, size);
}

void Decorations::SetPageFooterH(std::u16string_view left, std::u16string_view centre,
                                 std::u16string_view right, uint32_t color, int32_t firstPage, double size) {
    settings.footer = MakeLine(left, centre, right, color, firstPage, size);
}

// Left text starts at x 0, centred text is halved into the width and right text ends at it: at
// width 600, a text 100 wide starts at 0, 250 or 500. The page number also serves as Bates index,
// so "<<Bates#4#1>>" on page 3 gives 0003.
void Decorations::DrawHdrFtrLine(double width, double y, double size, uint32_t color,
                                 std::u16string_view left, std::u16string_view centre,
                                 std::u16string_view right, int32_t page, int32_t count) {
    if (left.empty() && centre.empty() && right.empty()) return;
    // The width query and the write below take no font argument, so the font has to be loaded
    // before either.
    if (doc_.Part<DocFonts>().LoadFont("Helvetica", 0, size, true) < 1) return;
    doc_.Part<Drawing>().state.fillColorSpace = kSelRGB;
    // A page without content yet gets its writer here, so its line keeps the colour too.
    doc_.Part<Drawing>().state.fillColor = color;
    doc_.Part<Drawing>().EmitColorRef(doc_.EnsureCurrentContent(), true, kSelRGB, color);
    const std::array<std::u16string_view, 3> texts{left, centre, right};
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty()) continue;
        const std::u16string t = HFExpandTokens(texts[i], page, count, page);
        if (t.empty()) continue;
        const double w = doc_.Part<TextOutput>().GetTextWidthStrW(t);
        const double x = i == 0 ? 0 : (i == 1 ? (width - w) * 0.5 : width - w);
        doc_.Part<TextOutput>().WriteTextW(x, y, t);
    }
}

// Stamps the selected pages at once and, when every font loaded, stores the request as settings
// XML. Returns 1 on success and 0 on refusal. The slots, fonts and page range are checked before
// the first page is touched.
int32_t Decorations::AddHeaderFooterH(const HdrFtrInitCpp& request, const std::vector<HdrFtrSlotCpp>& slots) {
    const auto count = static_cast<int32_t>(doc_.content.pages.size());
    if (!doc_.content.open || count == 0 || (request.flags & 3u) == 0) return 0;
    std::array<HdrFtrSlotCpp, kSlots> work{};
    if (!CollectSlots(request, slots, work)) return 0;
    // Without a request font the lowest used slot has to name its own, since there is nothing
    // earlier to take over. The search cannot run off the end: CollectSlots returned true, so at
    // least one slot is used.
    if (request.font.empty()) {
        const auto first = std::find_if(work.begin(), work.end(), [](const auto& s) { return s.used; });
        if (first->font.empty()) return 0;
    }
    const int32_t first = request.first < 1 ? 1 : request.first;
    // A last page of 0 or past the end means the final page: in a document of 10 pages, 3 to 0
    // covers 3 to 10, while a first page of 12 is refused below.
    const int32_t last = request.last >= 1 && request.last <= count ? request.last : count;
    if (last < first) return 0;
    const double defaultSize = request.size > 0 ? request.size : 8;

    bool ok = true;
    {
        DecorScope scope(doc_);
        int32_t bates = 0;
        for (int32_t p = first; p <= last && ok; ++p) {
            if (!PageSelected(request.flags, p)) continue;
            doc_.content.currentPage = p - 1;
            const TRuzuvAduPage* page = doc_.CurrentPagePtr();
            const ShownPage shown = page ? ShownPageOf(*page) : ShownPage{kFallbackWidth, kFallbackHeight};
            const double W = shown.width, H = shown.height;
            RuzuvAduContent* writer = doc_.EnsureCurrentContent();
            // Counts selected pages, not page numbers: with odd pages only, pages 1, 3 and 5 get
            // 1, 2 and 3. It moves on before the writer check, so a page without a writer still
            // uses up a number.
            ++bates;
            if (!writer) continue;
            // PDF allows no graphics state operator inside a path under construction, so this has
            // to come before the save.
            doc_.Part<Drawing>().EndUnpaintedPath(writer);
            writer->WriteSaveGS();
            // Laid out on the page as it is shown, then turned onto it.
            if (!shown.identity) {
                const auto& m = shown.toPage;
                writer->WriteConcatMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
            }
            // The running font starts afresh on each page, so one page's slots cannot influence
            // the next page.
            std::string font = request.font;
            double size = defaultSize;
            for (const HdrFtrSlotCpp& slot : work) {
                if (!slot.used) continue;
                const bool own = !slot.font.empty();
                // Without a request font, a slot's own font carries on to the slots after it: if
                // slot 0 names a font at size 9, a fontless slot 1 uses the same. With a request
                // font, a slot's own font serves that slot alone.
                if (own && request.font.empty()) {
                    font = slot.font;
                    size = slot.size;
                }
                if (doc_.Part<DocFonts>().LoadFont(own ? slot.font : font, 0, own ? slot.size : size, true) <
                    1) {
                    // The break leaves only the slot loop, so the restore below still balances the
                    // save; the page loop then ends on ok.
                    ok = false;
                    break;
                }
                doc_.Part<Drawing>().state.fillColorSpace = slot.cs;
                doc_.Part<Drawing>().state.fillColor = slot.color;
                doc_.Part<Drawing>().EmitColorRef(writer, true, slot.cs, slot.color);
                const std::u16string t = HFExpandTokens(slot.text, p, count, bates);
                if (t.empty()) continue;
                const double w = doc_.Part<TextOutput>().GetTextWidthStrW(t);
                // With W 612, a right margin of 36 and a text 100 wide, a right slot starts at 476
                // plus sx. The centre ignores both side margins.
                const double x = slot.position == 0   ? request.ml + slot.sx
                                 : slot.position == 1 ? (W - w) * 0.5 + slot.sx
                                                      : W - request.mr - w + slot.sx;
                // Headers hang from the top edge and footers stand on the bottom one: H 792 with a
                // top margin of 36 gives 756. A positive sy raises both.
                const double y = slot.header ? H - request.mt + slot.sy : request.mb + slot.sy;
                doc_.Part<TextOutput>().WriteTextW(x, y, t);
            }
            writer->WriteRestoreGS();
        }
    }
    if (!ok) return 0;
    // Stores the effective range and size instead of the requested ones, and the slots with their
    // colours already resolved.
    tables.hfSettingsXml = HFBuildSettingsXml(request, first, last, defaultSize, work);
    return 1;
}

// Settings passed in take precedence over the stored ones. A query gives 0 for no text, 64 for
// some and 96 when it holds the Bates keyword, without parsing; a real load returns what the XML
// reader counted. acceptAny cancels requireBates.
int32_t Decorations::LoadHeaderFooterSettingsH(bool queryOnly, bool requireBates, bool acceptAny,
                                               std::string_view xml, HdrFtrLoadedCpp& out) const {
    if (!doc_.content.open) return 0;
    const std::string_view source = xml.empty() ? std::string_view(tables.hfSettingsXml) : xml;
    const bool hasBates = HFHasBates(source);
    if (queryOnly) return source.empty() ? 0 : 64 + (hasBates ? 32 : 0);
    // Nothing shorter than the root's start can hold settings.
    if (source.size() < 9 || (requireBates && !acceptAny && !hasBates)) return 0;
    return HFReadSettingsXml(source, out);
}

}  // namespace zorva
