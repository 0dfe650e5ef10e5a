/*
 * Builds the records of text notes, free text, stamps, carets, watermarks, file attachments and
 * review replies, and turns a free text box into a callout. The page-bound creators check that a
 * page is current, start from NewAnnotRecord, map the rectangle through ComputeAnnotRect and end
 * in AddCreated, which assigns the handle and makes the record current. The review reply fills its
 * record by itself, since it can be made with no current page. A refused call returns 0 or
 * 0xFFFFFFFF depending on the function and the reason, so callers must test for the right value.
 */
#include <algorithm>
#include <array>
#include <utility>

#include "annotations/annot_codes.h"
#include "annotations/annot_creators.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/drawing.h"

namespace zorva {

namespace {

// Light yellow (red 255, green 255, blue 153) of notes and attachments.
constexpr PackedColor kNoteColor = 0x99FFFF;

// The name is a view that owns no text, so it must point to storage that outlives the box, as the
// literals in AttachmentIcon do.
struct IconBox {
    std::string_view name;
    double width;
    double height;
};

// Boxes of the note icons. The size table stops at "Note", so "Paragraph"
// takes the fallback box; an unknown index is a "Note" of the fallback box.
IconBox NoteIcon(int32_t index) {
    static constexpr std::array<std::pair<double, double>, 6> kSizes{
        {{18, 18}, {21, 21}, {17, 20}, {13, 18}, {13, 20}, {18, 20}}};
    if (index < 0 || index > 6) return {"Note", 20, 20};
    const auto i = static_cast<size_t>(index);
    // Index 2 gives 17 by 20, while 6 passes the check above but lies past the six sizes. The test
    // against kSizes.size() keeps that index from reading beyond the table.
    const auto [w, h] = i < kSizes.size() ? kSizes[i] : std::pair<double, double>{20, 20};
    return {NoteIconName(index), w, h};
}

IconBox AttachmentIcon(int32_t index) {
    static constexpr std::array<IconBox, 4> kIcons{
        {{"Graph", 20, 20}, {"Paperclip", 7, 17}, {"PushPin", 14, 20}, {"Tag", 20, 16}}};
    // Negative and too large indexes give the push pin, 14 by 20, instead of an error; index 1
    // gives the paperclip, 7 by 17.
    if (index < 0 || index >= static_cast<int32_t>(kIcons.size())) return kIcons[2];
    return kIcons[static_cast<size_t>(index)];
}

// Uses the same test as ComputeAnnotRect, so code that adjusts y around that call agrees with it
// on the direction.
bool TopDown(const TRuzuvAduDoc& doc) { return doc.Part<Drawing>().state.pageCoordMode == 1; }

// The last positive border width the record's own field or its extra
// entries give; 1 when none does. A width set after creation arrives as a
// "BS" dictionary (any annotation but a link) or as "Border" (a link).
double CalloutBorderWidth(const Annot& a) {
    double width = 1;
    if (a.hasBorderWidth && a.borderWidth > 0) width = a.borderWidth;
    for (const auto& [key, value] : a.extras) {
        double w = 0;
        if (key == "Border") {
            // The width is the third element of a Border array; a shorter array gives none and w
            // stays 0.
            const auto* items = dynamic_cast<const IPdfArray*>(value.get());
            if (items && items->Count() >= 3) w = PdfGetReal(items->Items(2), 0);
        } else if (key == "BS") {
            if (const auto* dict = dynamic_cast<const IPdfDict*>(value.get()))
                w = PdfGetReal(dict->Get("W"), 0);
        }
        // Zero, negative and unreadable widths leave the earlier value in place: a BS with W 3
        // followed by a Border whose third number is 0 still gives 3.
        if (w > 0) width = w;
    }
    return width;
}

// Whether the last "BE" entry asks for a cloudy border.
bool HasCloudyBorder(const Annot& a) {
    bool cloudy = false;
    for (const auto& [key, value] : a.extras) {
        if (key != "BE") continue;
        // A later BE dictionary overrides an earlier one, so any style other than C turns the
        // answer back to false. An entry that is no dictionary leaves it as it was.
        if (const auto* dict = dynamic_cast<const IPdfDict*>(value.get()))
            cloudy = PdfGetName(dict->Get("S")) == "C";
    }
    return cloudy;
}

IPtr<IPdfObj> RealArray(std::initializer_list<double> values) {
    IPtr<IPdfArray> array = PdfArray();
    for (double v : values) array->Add(PdfReal(v));
    return array;
}

}  // namespace

// Width and height are ignored, because the icon decides the size. Icon 0 is 18 by 18: with y =
// 700 in bottom-up coordinates and no crop offset, the rectangle runs from 682 to 700. Top-down,
// ComputeAnnotRect subtracts the height itself, so y goes in unchanged.
uint32_t TextAnnotH(TRuzuvAduDoc& doc, double x, double y, double /*width*/, double /*height*/,
                    const std::string& author, const std::string& contents, int32_t icon, bool open) {
    if (!CanCreateAnnot(doc)) return 0;
    const IconBox box = NoteIcon(icon);
    Annot a = NewAnnotRecord(doc, kAnnotText, "Text");
    // (x, y) is the icon's upper-left corner whichever way y runs.
    a.rect = ComputeAnnotRect(doc, x, TopDown(doc) ? y : y - box.height, box.width, box.height);
    a.hasColor = true;
    a.color = kNoteColor;
    a.author = author;
    a.contents = contents;
    a.iconName = box.name;
    a.textOpen = open;
    a.wantsPopup = true;
    a.wantsDefaultAP = true;
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

// Returns 0 when no annotation can be created and 0xFFFFFFFF when the size is refused.
uint32_t AddFreeTextAnnotH(TRuzuvAduDoc& doc, double x, double y, double width, double height,
                           const std::string& author, const std::string& contents, int32_t align) {
    if (!CanCreateAnnot(doc)) return 0;
    // Too small to hold a line of text; a NaN size is refused alike.
    if (!(width >= 4 && height >= 4)) return 0xFFFFFFFFu;
    Annot a = NewAnnotRecord(doc, kAnnotFreeText, "FreeText");
    a.rect = ComputeAnnotRect(doc, x, y, width, height);
    a.author = author;
    a.contents = contents;
    // The cast turns a negative align into a large number, so one comparison covers both ends: 0
    // to 2 are kept, while -1 or 3 becomes -1.
    a.quadding = static_cast<uint32_t>(align) <= 2 ? align : -1;
    a.wantsDefaultAP = true;
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

bool ConvToFreeTextCalloutH(TRuzuvAduDoc& doc, uint32_t annot, double x, double y, double kneeLength,
                            int32_t lineEnd) {
    Annot* r = doc.Part<Annotations>().FindAnnotH(annot);
    if (!r || r->kind != kAnnotFreeText) return false;
    // The record's rectangle is already in bottom-up PDF coordinates, so the point is turned the
    // same way before the two are combined. On a page 800 high, y = 100 becomes 700.
    if (TopDown(doc)) y = CurrentPageHeight(doc) - y;
    const auto [x1, y1, x2, y2] = r->rect;
    const double middle = (y1 + y2) / 2;
    r->extras.emplace_back("IT", PdfNameObj("FreeTextCallout"));
    // The line runs from the given point to a knee left of the box and on to the middle of its
    // left edge. For a box 100, 200, 200, 240, the point 50, 300 and a knee length of 20 it is 50,
    // 300, 80, 220, 100, 220.
    r->extras.emplace_back("CL", RealArray({x, y, x1 - kneeLength, middle, x1, middle}));
    r->hasTextRect = true;
    // The text keeps the old box while the Rect entry below grows to take in the callout point.
    // r->rect stays unchanged, so another conversion starts from the same box.
    r->textRect = r->rect;
    // A cloudy border bulges out of the box by about half its width plus
    // the cloud's own reach.
    const double margin = HasCloudyBorder(*r) ? CalloutBorderWidth(*r) * 0.5 + 4.5 : 0;
    // EffectiveAnnotRect prefers the last valid Rect entry to the record's own rectangle. The box
    // above gives 50, 200, 200, 300 without a cloud; a cloudy border 2 wide has a margin of 5.5
    // and gives 50, 194.5, 205.5, 300.
    r->extras.emplace_back("Rect", RealArray({std::min(x, x1 - margin), std::min(y, y1 - margin),
                                              std::max(x, x2 + margin), std::max(y, y2 + margin)}));
    r->extras.emplace_back("LE", PdfNameObj(std::string(LineEndingName(lineEnd))));
    return true;
}

// An index past the table gives "Draft", as do 4 and 14, so a name does not always lead back to
// one index.
std::string_view StampNameOf(uint32_t index) {
    static constexpr std::array<std::string_view, 15> kNames{
        "Approved", "AsIs",      "Confidential", "Departmental",     "Draft",       "Experimental",
        "Expired",  "Final",     "ForComment",   "ForPublicRelease", "NotApproved", "NotForPublicRelease",
        "Sold",     "TopSecret", "Draft"};
    return index < kNames.size() ? kNames[index] : "Draft";
}

// A stamp 100 wide and 10 high is made 27 high. The extra height extends downward from y in
// top-down coordinates and upward in bottom-up ones.
uint32_t StampAnnotH(TRuzuvAduDoc& doc, const std::string& stampName, double x, double y, double width,
                     double height, const std::string& author, const std::string& subject,
                     const std::string& contents) {
    if (!CanCreateAnnot(doc)) return 0;
    Annot a = NewAnnotRecord(doc, kAnnotStamp, "Stamp");
    // The stamp's lettering needs a minimum height for its width.
    a.rect = ComputeAnnotRect(doc, x, y, width, std::max(0.27 * width, height));
    a.stampName = stampName;
    a.stampLanguage = doc.settings.language;
    a.author = author;
    a.subject = subject;
    a.contents = contents;
    a.wantsPopup = true;
    a.wantsDefaultAP = true;
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

// Requests neither a pop-up nor a default appearance, unlike the note and stamp creators.
uint32_t AddCaretAnnotH(TRuzuvAduDoc& doc, double x, double y, double width, double height, PackedColor color,
                        const std::string& author, const std::string& subject, const std::string& contents) {
    if (!CanCreateAnnot(doc)) return 0;
    Annot a = NewAnnotRecord(doc, kAnnotCaret, "Caret");
    a.rect = ComputeAnnotRect(doc, x, y, width, height);
    a.hasColor = true;
    a.color = color;
    a.author = author;
    a.subject = subject;
    a.contents = contents;
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

// Refusal is 0xFFFFFFFF here, so a caller testing only for 0 would take it for a handle.
uint32_t AddWatermarkAnnotH(TRuzuvAduDoc& doc, double x, double y, double width, double height) {
    if (!CanCreateAnnot(doc)) return 0xFFFFFFFFu;
    Annot a = NewAnnotRecord(doc, kAnnotWatermark, "Watermark");
    a.rect = ComputeAnnotRect(doc, x, y, width, height);
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

// Unlike in TextAnnotH, y is not shifted by the icon's height: in bottom-up coordinates it is the
// icon's lower edge.
uint32_t AddFileAttachAnnotH(TRuzuvAduDoc& doc, double x, double y, int32_t icon, const std::string& fileName,
                             const std::string& author, const std::string& description,
                             const std::string& data) {
    if (!CanCreateAnnot(doc)) return 0;
    if (data.empty()) return 0xFFFFFFFFu;
    const IconBox box = AttachmentIcon(icon);
    Annot a = NewAnnotRecord(doc, kAnnotFileAttachment, "FileAttachment");
    a.rect = ComputeAnnotRect(doc, x, y, box.width, box.height);
    a.hasColor = true;
    a.color = kNoteColor;
    a.iconName = box.name;
    a.author = author;
    a.contents = description;
    a.filePath = fileName;
    Annotations& table = doc.Part<Annotations>();
    const uint32_t handle = table.AddCreated(std::move(a));
    // The local record was moved into the table, so it is reached again through its handle.
    if (Annot* added = table.FindAnnotH(handle)) added->wantsDefaultAP = true;
    return handle;
}

uint32_t SetAnnotMigrationStateH(TRuzuvAduDoc& doc, uint32_t annot, int32_t state,
                                 const std::string& author) {
    static constexpr std::array<std::string_view, 5> kStates{"None", "Accepted", "Rejected", "Cancelled",
                                                             "Completed"};
    constexpr uint32_t kCreateReply = 5;
    Annotations& table = doc.Part<Annotations>();
    Annot* target = table.FindAnnotH(annot);
    if (!target) return 0xFFFFFFFFu;
    // States 0 to 4 pick a name from kStates and 5 makes a plain reply without a state. Anything
    // else, negative values included through the unsigned cast, becomes 0 ("None"), which keeps
    // the index below in range.
    const uint32_t s = static_cast<uint32_t>(state) <= kCreateReply ? static_cast<uint32_t>(state) : 0;
    Annot reply;
    reply.kind = kAnnotReviewState;
    reply.subtype = "Text";
    const int32_t current = doc.content.currentPage;
    // Without a valid current page the reply goes on the first page, index 0.
    reply.page = current >= 0 && static_cast<size_t>(current) < doc.content.pages.size() ? current : 0;
    reply.inReplyTo = target->handle;
    reply.hasInReplyTo = true;
    reply.isReply = s == kCreateReply;
    if (s != kCreateReply) reply.state = kStates[s];
    reply.author = author;
    reply.rect = target->rect;
    reply.wantsPopup = true;
    // The reply is shown in the target's pop-up thread; a copied annotation
    // brings its own pop-up, if any.
    if (target->kind != kAnnotImported) target->wantsPopup = true;
    // target points into the table, and adding a record may move its elements, so every use of
    // target must come before this call.
    return table.AddCreated(std::move(reply));
}

}  // namespace zorva
