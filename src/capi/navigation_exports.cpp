// Outline, named-destination, link and page-label exports.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "annotations/actions.h"
#include "annotations/annot_creators.h"
#include "capi/bookmark_record.h"
#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "document/named_dests.h"
#include "document/navigation.h"
#include "foundation/pdf_limits.h"
#include "zorva/pdf.h"

using namespace zorva;

// Lets a host build, change, search and read a document's outline, named destinations, links and
// page labels. The A and W forms of an export meet in one template, where overloads on the
// character type convert the text. Outline, destination and label calls then go to Navigation,
// while link calls pass LinkReady and end in a creator whose handle goes through Linked. Calls
// that create something answer with a handle, and those that change or read a record mostly answer
// -1 for success. Outline indexes and destination handles count from 1, so each is lowered by one
// before a table is read. pdfFindNextBookmark has no search terms of its own and depends on an
// earlier pdfFindBookmark call.
static_assert(sizeof(ZorvaBookmark) == 72 && offsetof(ZorvaBookmark, title) == 56 &&
              offsetof(ZorvaBookmark, unicode) == 68);
static_assert(sizeof(ZorvaNamedDest) == 96 && offsetof(ZorvaNamedDest, nameLen) == 24 &&
              offsetof(ZorvaNamedDest, destPage) == 52 && offsetof(ZorvaNamedDest, destType) == 88);
// The numbers fit 8-byte pointers: prefix takes bytes 16 to 23, four more bytes come before
// unicode at 28, and the record ends at 32. A field added in between stops the build instead of
// shifting what a host reads.
static_assert(sizeof(ZorvaPageLabel) == 32 && offsetof(ZorvaPageLabel, prefix) == 16 &&
              offsetof(ZorvaPageLabel, unicode) == 28);

namespace {

// Page numbers: a bookmark's 0 means "no page destination", a named
// destination needs a page. A page above the current count is accepted:
// hosts often build the outline and the destinations before the pages. A
// page that still does not exist at the save gets no destination there (an
// outline entry is written without one, a named destination is left out).

// A new outline entry's handle, or 0 with the reason told.
int32_t AddedBookmark(TRuzuvAduDoc& doc, std::string_view op, int32_t handle) {
    // The add calls give no reason with their 0, so it is told here as a missing document. The 0
    // itself still goes back to the host.
    if (handle == 0) RefuseNoDocument(doc, op);
    return handle;
}

// Names and prefixes: 8-bit text as given; UTF-16 as PDF text (byte order
// mark, each unit high byte first).
std::string PdfText(const char* text) { return BytesFromHost(text); }
std::string PdfText(const uint16_t* text) { return PdfTextBEFromU16(U16FromHost(text)); }

// Outline titles: 8-bit text widened byte by byte; UTF-16 with every lone
// surrogate replaced by U+FFFD, so the written title is valid UTF-16.
std::u16string OutlineTitle(const char* text) { return WideText(text); }
// The number of units stays the same: 0041 D800 0042 becomes 0041 FFFD 0042, while a proper pair
// such as D83D DE00 is kept.
std::u16string OutlineTitle(const uint16_t* text) { return ValidUtf16(U16FromHost(text)); }

// The destination is resolved to its page at once and only that page is handed on. Its type and
// position do not reach the new entry, and a later change to the destination row is not followed.
// A bad destination answers -1, whereas a missing document answers 0 through AddedBookmark.
template <class C>
int32_t AddBookmarkEx(void* pdf, const C* title, int32_t parent, int32_t dest, int32_t open) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // A destination's handle is its row, which stays in place when
        // others are deleted; a deleted row has no name.
        const auto& rows = doc.Part<Navigation>().tables.dests.rows;
        // The order matters: the range is settled before the row is read, and values below 1 are
        // gone before the unsigned cast. With three rows, 3 reads rows[2] and 4 is refused without
        // touching the table. The empty name catches rows that were deleted.
        if (dest < 1 || static_cast<size_t>(dest) > rows.size() || rows[dest - 1].name.empty()) {
            RefuseHandle(doc, "AddBookmarkEx");
            return -1;
        }
        // Rows are created with a page of 1 or more.
        const auto page = static_cast<uint32_t>(std::max(rows[dest - 1].page, 0));
        return AddedBookmark(
            doc, "AddBookmarkEx",
            doc.Part<Navigation>().AddBookmark(OutlineTitle(title), parent, page, open != 0));
    });
}

// Unlike AddBookmarkEx, this hands over the destination's name and not a page. The name's
// character type is picked at run time by the unicode flag and is independent of the title's type
// C, so an 8-bit title can go with a UTF-16 name.
template <class C>
int32_t AddBookmarkEx2(void* pdf, const C* title, int32_t parent, const void* name, int32_t unicode,
                       int32_t open) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Only the first unit is looked at, but it must be read in the width the flag announces.
        // The UTF-16 unit 0100 is stored as bytes 00 01 on a little-endian machine, so reading it
        // as char would take a real name for an empty one.
        const bool empty = !name || (unicode ? *static_cast<const uint16_t*>(name) == 0
                                             : *static_cast<const char*>(name) == 0);
        if (empty) {
            // A missing name answers -1, like a bad destination in AddBookmarkEx, so a host cannot
            // rely on 0 as the only failure.
            RefuseEmpty(doc, "AddBookmarkEx2");
            return -1;
        }
        // From here on there is one 8-bit name, whichever type the host passed.
        const std::string narrow = unicode ? NarrowText(static_cast<const uint16_t*>(name))
                                           : NarrowText(static_cast<const char*>(name));
        return AddedBookmark(
            doc, "AddBookmarkEx2",
            doc.Part<Navigation>().AddBookmarkNamed(OutlineTitle(title), parent, narrow, open != 0));
    });
}

// The Add and Insert exports share this body, and op carries the name under which a refusal is
// told.
template <class C>
int32_t AddBookmark(void* pdf, std::string_view op, const C* title, int32_t parent, int32_t page,
                    int32_t open) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Page 0 passes as "no page". The test has to come before the unsigned cast below, which
        // would turn -1 into 4294967295. The cast on this line gives both returns of the lambda
        // the same type, as its deduced return type requires.
        if (page < 0) return static_cast<int32_t>(RefusePage(doc, op));
        return AddedBookmark(doc, op,
                             doc.Part<Navigation>().AddBookmark(OutlineTitle(title), parent,
                                                                static_cast<uint32_t>(page), open != 0));
    });
}

// Title, parent, page and open state are passed on together, and nothing here lets a caller mark
// one of them as unchanged. To alter only the title, a host has to supply the other values again.
template <class C>
int32_t ChangeBookmark(void* pdf, int32_t handle, const C* title, int32_t parent, int32_t page,
                       int32_t open) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // A negative page is refused before the handle is looked up, so the entry is not touched.
        if (page < 0) return ApiBool(RefusePage(doc, "ChangeBookmark"));
        if (!doc.Part<Navigation>().ChangeBookmarkH(handle, OutlineTitle(title), parent,
                                                    static_cast<uint32_t>(page), open != 0))
            return ApiBool(RefuseHandle(doc, "ChangeBookmark"));
        return -1;
    });
}

// The search text takes the same conversion as a stored title. A title whose lone surrogate was
// replaced when it was added can therefore still be matched by the text the host first gave. The
// last argument starts a new search, and an unsuccessful one is not reported.
template <class C>
int32_t FindBookmark(void* pdf, int32_t page, const C* title) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<Navigation>().FindBookmarkH(OutlineTitle(title), page, true);
    });
}

template <class C>
int32_t CreateNamedDest(void* pdf, const C* name, int32_t page, int32_t type, double a, double b, double c,
                        double d) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const std::string text = PdfText(name);
        // An empty name has to be kept out of the table because AddBookmarkEx takes a row without
        // a name for a deleted one.
        if (text.empty()) return static_cast<int32_t>(RefuseEmpty(doc, "CreateNamedDest"));
        // This keeps the promise that rows have a page of 1 or more, on which AddBookmarkEx
        // builds. There is no upper test, since the page may be added later.
        if (page < 1) return static_cast<int32_t>(RefusePage(doc, "CreateNamedDest"));
        return doc.Part<Navigation>().CreateNamedDest(text, page, type, a, b, c, d);
    });
}

// Only the name is replaced; the row's page, type and position are not passed along.
template <class C>
int32_t ChangeNamedDest(void* pdf, int32_t handle, const C* name) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const std::string text = NarrowText(name);
        // Renaming a row to nothing would make it look deleted to AddBookmarkEx, so it is refused
        // as it is on creation.
        if (text.empty()) return ApiBool(RefuseEmpty(doc, "ChangeNamedDest"));
        // The left side guards the cast on the right: a handle of -1 would otherwise be looked up
        // as 4294967295. Both cases are told as a bad handle.
        if (handle < 1 || !doc.Part<Navigation>().ChangeNamedDestNameH(static_cast<uint32_t>(handle), text))
            return ApiBool(RefuseHandle(doc, "ChangeNamedDest"));
        return -1;
    });
}

template <class C>
int32_t DeleteNamedDest(void* pdf, const C* name) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const std::string text = NarrowText(name);
        if (text.empty()) return ApiBool(RefuseEmpty(doc, "DeleteNamedDest"));
        // A name that matches nothing is an error here and is told with its own text, unlike the
        // silent miss of pdfFindLinkAnnot.
        if (!doc.Part<Navigation>().DeleteNamedDestByName(text))
            return ApiBool(Refuse(doc, kErrInvalidValue, kErrClassArgument, "DeleteNamedDest",
                                  "Named destination not found!"));
        return -1;
    });
}

// Page labels count pages from 0, while bookmarks and destinations count from 1. A range that
// begins on the third page is given as 2 here, but a bookmark to that page is given as 3. Style
// and number are passed on as they came.
template <class C>
int32_t AddPageLabel(void* pdf, int32_t first, int32_t style, const C* prefix, int32_t number) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The first page is a 0-based page index.
        if (first < 0) return static_cast<int32_t>(RefusePage(doc, "AddPageLabel"));
        return doc.Part<Navigation>().AddPageLabel(static_cast<uint32_t>(first), style, PdfText(prefix),
                                                   number);
    });
}

// Links: usable numbers, an open document and a current page, else the
// reason is told and 0 is the answer.
bool LinkReady(TRuzuvAduDoc& doc, std::string_view op, std::initializer_list<double> numbers) {
    // The list lets one check serve links with four numbers and pdfPageLinkEx with eight. A single
    // unusable value refuses the whole call, before the document's state is looked at.
    if (!std::all_of(numbers.begin(), numbers.end(), IsPdfCoordinate)) return RefuseInvalid(doc, op);
    if (!doc.content.open) return RefuseNoDocument(doc, op);
    if (doc.content.currentPage < 0) return RefuseNoPage(doc, op);
    return true;
}

// The creator's handle; after the checks above its only refusals are the
// target's, told here.
int32_t Linked(TRuzuvAduDoc& doc, std::string_view op, uint32_t handle,
               bool (*refuse)(TRuzuvAduDoc&, std::string_view)) {
    // The caller passes the refusal that fits its kind of target, for example RefusePage for a
    // page number or RefuseHandle for a destination handle. This is sound only after LinkReady has
    // passed; otherwise a missing page would be blamed on the target.
    if (handle == 0) refuse(doc, op);
    return CheckedCast<int32_t>(handle);
}

// Destination names and addresses keep 8-bit text (of UTF-16 the low byte
// of each unit); file names of a W form become PDF text.
std::string LinkFile(const char* text) { return BytesFromHost(text); }
std::string LinkFile(const uint16_t* text) {
    const std::u16string wide = U16FromHost(text);
    // An empty name must stay empty. PDF text starts with a byte order mark, so converting nothing
    // could yield a string that is no longer empty and hide the missing file name from the
    // creator.
    return wide.empty() ? std::string() : PdfTextBEFromU16(wide);
}

// The link is made from the destination's name, where pdfPageLink2 uses its handle. Both character
// forms report as PageLink3.
template <class C>
int32_t NamedLink(void* pdf, const C* name, double x, double y, double w, double h) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // LinkReady has already told the reason, so the 0 goes back directly and not through
        // Linked, which would add a second report.
        if (!LinkReady(doc, "PageLink3", {x, y, w, h})) return 0;
        return Linked(doc, "PageLink3", AddNamedDestLinkH(doc, x, y, w, h, NarrowText(name)), RefuseEmpty);
    });
}

// The address is narrowed to 8-bit text before the creator gets it, unlike the file name in
// FileLink, which keeps both bytes of each UTF-16 unit.
template <class C>
int32_t WebLink(void* pdf, const C* url, double x, double y, double w, double h) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!LinkReady(doc, "WebLink", {x, y, w, h})) return 0;
        return Linked(doc, "WebLink", AddWebLink(doc, x, y, w, h, NarrowText(url)), RefuseNoPage);
    });
}

// LinkFile is used in place of NarrowText so that a UTF-16 file name keeps characters beyond 8
// bits. When the creator answers 0, the report is that of an empty argument.
template <class C>
int32_t FileLink(void* pdf, const C* file, double x, double y, double w, double h) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!LinkReady(doc, "FileLink", {x, y, w, h})) return 0;
        return Linked(doc, "FileLink", AddFileLinkH(doc, x, y, w, h, LinkFile(file)), RefuseEmpty);
    });
}

}  // namespace

// The count is also the highest index pdfGetOutlineObjectNumber accepts.
ZORVA_API int32_t pdfGetBookmarkCount(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        return static_cast<int32_t>(doc.Part<Navigation>().tables.outlines.items.size());
    });
}

ZORVA_API int32_t pdfAddBookmarkA(void* pdf, const char* title, int32_t parent, int32_t destPage,
                                  int32_t open) {
    return AddBookmark(pdf, "AddBookmark", title, parent, destPage, open);
}

ZORVA_API int32_t pdfAddBookmarkW(void* pdf, const uint16_t* title, int32_t parent, int32_t destPage,
                                  int32_t open) {
    return AddBookmark(pdf, "AddBookmark", title, parent, destPage, open);
}

// Insert takes no position among its arguments and makes the same call as pdfAddBookmarkA. Only
// the operation name in a report differs.
ZORVA_API int32_t pdfInsertBookmarkA(void* pdf, const char* title, int32_t parent, int32_t destPage,
                                     int32_t open) {
    return AddBookmark(pdf, "InsertBookmark", title, parent, destPage, open);
}

ZORVA_API int32_t pdfInsertBookmarkW(void* pdf, const uint16_t* title, int32_t parent, int32_t destPage,
                                     int32_t open) {
    return AddBookmark(pdf, "InsertBookmark", title, parent, destPage, open);
}

// The destination is a handle counted from 1, not a page number. Passing a page by mistake may hit
// an unrelated row without any report.
ZORVA_API int32_t pdfAddBookmarkExA(void* pdf, const char* title, int32_t parent, int32_t namedDest,
                                    int32_t open) {
    return AddBookmarkEx(pdf, title, parent, namedDest, open);
}

ZORVA_API int32_t pdfAddBookmarkExW(void* pdf, const uint16_t* title, int32_t parent, int32_t namedDest,
                                    int32_t open) {
    return AddBookmarkEx(pdf, title, parent, namedDest, open);
}

// This forwards to the Add export, so a refusal is told under the name AddBookmarkEx and not under
// an Insert name.
ZORVA_API int32_t pdfInsertBookmarkExA(void* pdf, const char* title, int32_t parent, int32_t namedDest,
                                       int32_t open) {
    return pdfAddBookmarkExA(pdf, title, parent, namedDest, open);
}

ZORVA_API int32_t pdfInsertBookmarkExW(void* pdf, const uint16_t* title, int32_t parent, int32_t namedDest,
                                       int32_t open) {
    return pdfAddBookmarkExW(pdf, title, parent, namedDest, open);
}

// The unicode flag describes namedDest alone; the title's type is fixed by the A or W in the
// export's name.
ZORVA_API int32_t pdfAddBookmarkEx2A(void* pdf, const char* title, int32_t parent, const void* namedDest,
                                     int32_t unicode, int32_t open) {
    return AddBookmarkEx2(pdf, title, parent, namedDest, unicode, open);
}

ZORVA_API int32_t pdfAddBookmarkEx2W(void* pdf, const uint16_t* title, int32_t parent, const void* namedDest,
                                     int32_t unicode, int32_t open) {
    return AddBookmarkEx2(pdf, title, parent, namedDest, unicode, open);
}

ZORVA_API int32_t pdfChangeBookmarkA(void* pdf, int32_t handle, const char* title, int32_t parent,
                                     int32_t destPage, int32_t open) {
    return ChangeBookmark(pdf, handle, title, parent, destPage, open);
}

ZORVA_API int32_t pdfChangeBookmarkW(void* pdf, int32_t handle, const uint16_t* title, int32_t parent,
                                     int32_t destPage, int32_t open) {
    return ChangeBookmark(pdf, handle, title, parent, destPage, open);
}

// The host's style value is translated by MapBookmarkStyle first, so the stored value need not
// equal the one passed in. The colour is handed on unchanged.
ZORVA_API int32_t pdfSetBookmarkStyle(void* pdf, int32_t handle, uint32_t style, uint32_t rgbColor) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!doc.Part<Navigation>().SetBookmarkStyleH(handle, MapBookmarkStyle(style), rgbColor))
            return ApiBool(RefuseHandle(doc, "SetBookmarkStyle"));
        return -1;
    });
}

// No page is passed here. This sets how the target is shown, while the page itself comes from the
// calls that add or change the entry.
ZORVA_API int32_t pdfSetBookmarkDest(void* pdf, int32_t handle, int32_t destType, double a, double b,
                                     double c, double d) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!doc.Part<Navigation>().SetBookmarkDestH(handle, destType, a, b, c, d))
            return ApiBool(RefuseHandle(doc, "SetBookmarkDest"));
        return -1;
    });
}

// The answer is the value DeleteBookmarkH returns, not the -1 of the other changing calls. A host
// should compare it with 0 and not with -1.
ZORVA_API int32_t pdfDeleteBookmark(void* pdf, int32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Handles below 1 become 0 without a call, which keeps negative numbers out of the
        // unsigned cast and lets them share the report for a handle that removed nothing.
        const int32_t removed =
            handle < 1 ? 0 : doc.Part<Navigation>().DeleteBookmarkH(static_cast<uint32_t>(handle));
        if (removed == 0) RefuseHandle(doc, "DeleteBookmark");
        return removed;
    });
}

// One report covers both handles, so the caller is not told which of the two was bad.
ZORVA_API int32_t pdfExchangeBookmarks(void* pdf, int32_t handle1, int32_t handle2) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!doc.Part<Navigation>().ExchangeBookmarksH(handle1, handle2))
            return ApiBool(RefuseHandle(doc, "ExchangeBookmarks"));
        return -1;
    });
}

ZORVA_API int32_t pdfFindBookmarkA(void* pdf, int32_t destPage, const char* text) {
    return FindBookmark(pdf, destPage, text);
}

ZORVA_API int32_t pdfFindBookmarkW(void* pdf, int32_t destPage, const uint16_t* text) {
    return FindBookmark(pdf, destPage, text);
}

ZORVA_API int32_t pdfFindNextBookmark(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        // The empty text and page 0 are only fillers; false asks to go on with the search that
        // pdfFindBookmark began.
        const int32_t handle = doc.Part<Navigation>().FindBookmarkH(u"", 0, false);
        // The end of the search is turned from 0 into -1 here, but pdfFindBookmark hands back its
        // result unchanged. A loop over both calls should therefore run while the handle is above
        // 0.
        return handle != 0 ? handle : -1;
    });
}

ZORVA_API int32_t pdfGetBookmark(void* pdf, int32_t handle, ZorvaBookmark* bmk) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!bmk) return ApiBool(RefuseInvalid(doc, "GetBookmark"));
        if (!FillBookmarkRecord(doc, handle, *bmk)) return ApiBool(RefuseHandle(doc, "GetBookmark"));
        // Titles are held as UTF-16 whichever form added them, so the flag is set for each record.
        // It is written after the fill, so that its value stands whatever the fill left there.
        bmk->unicode = -1;
        return -1;
    });
}

ZORVA_API int32_t pdfGetOutlineObjectNumber(void* pdf, int32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const auto& items = doc.Part<Navigation>().tables.outlines.items;
        // Indexes count from 1: with five entries, 5 reads items[4], while 0 and 6 are refused
        // before the table is read.
        if (index < 1 || static_cast<size_t>(index) > items.size())
            return static_cast<int32_t>(RefuseIndex(doc, "GetOutlineObjectNumber"));
        return items[index - 1].objectNumber;
    });
}

ZORVA_API int32_t pdfCompareOutlines(void* pdf, int32_t index1, int32_t index2) {
    // Here 0 can be a genuine result of the comparison, so a bad document handle has to answer
    // with -1 instead.
    return WithDoc(pdf, 0, OnBadHandle<int32_t>{-1}, [&](TRuzuvAduDoc& doc) {
        const int32_t result = doc.Part<Navigation>().CompareBookmarksH(index1, index2);
        // A negative result means that an index was not usable. It is reported and then returned
        // as it is.
        if (result < 0) RefuseIndex(doc, "CompareOutlines");
        return result;
    });
}

ZORVA_API int32_t pdfCreateNamedDestA(void* pdf, const char* name, int32_t destPage, int32_t destType,
                                      double a, double b, double c, double d) {
    return CreateNamedDest(pdf, name, destPage, destType, a, b, c, d);
}

ZORVA_API int32_t pdfCreateNamedDestW(void* pdf, const uint16_t* name, int32_t destPage, int32_t destType,
                                      double a, double b, double c, double d) {
    return CreateNamedDest(pdf, name, destPage, destType, a, b, c, d);
}

ZORVA_API int32_t pdfGetNamedDestCount(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return doc.Part<Navigation>().NamedDestCount(); });
}

// The lookup fills local variables first, so a bad index leaves the caller's record as it was.
ZORVA_API int32_t pdfGetNamedDest(void* pdf, int32_t index, ZorvaNamedDest* dest) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!dest) return ApiBool(RefuseInvalid(doc, "GetNamedDest"));
        const char* name = nullptr;
        int32_t page = 0;
        int32_t type = 0;
        if (!doc.Part<Navigation>().GetNamedDestI(index, &name, &page, &type))
            return ApiBool(RefuseIndex(doc, "GetNamedDest"));
        // Clearing the whole record gives the fields that are not set below a defined zero. It
        // also wipes any size the caller stored, which is why structSize is written again
        // afterwards.
        std::memset(dest, 0, sizeof *dest);
        dest->structSize = sizeof *dest;
        // The text is not copied here: the host gets a pointer it does not own and must not free.
        // It should copy the name before it changes or closes the document.
        dest->name = name;
        dest->nameLen = static_cast<uint32_t>(std::strlen(name));
        dest->destPage = page;
        dest->destType = type;
        return -1;
    });
}

// The reserved argument is ignored, but it holds a place in the exported signature; removing it
// would shift the handle and the name for existing callers.
ZORVA_API int32_t pdfChangeNamedDestA(void* pdf, void* reserved, int32_t handle, const char* newName) {
    (void)reserved;
    return ChangeNamedDest(pdf, handle, newName);
}

ZORVA_API int32_t pdfChangeNamedDestW(void* pdf, void* reserved, int32_t handle, const uint16_t* newName) {
    (void)reserved;
    return ChangeNamedDest(pdf, handle, newName);
}

ZORVA_API int32_t pdfDeleteNamedDestA(void* pdf, const char* name) { return DeleteNamedDest(pdf, name); }

ZORVA_API int32_t pdfDeleteNamedDestW(void* pdf, const uint16_t* name) { return DeleteNamedDest(pdf, name); }

// The range check is left to Navigation, and a false answer is told as a bad index.
ZORVA_API int32_t pdfDeleteNamedDestByIndex(void* pdf, int32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!doc.Part<Navigation>().DeleteNamedDestByIdx(index))
            return ApiBool(RefuseIndex(doc, "DeleteNamedDestByIndex"));
        return -1;
    });
}

ZORVA_API int32_t pdfPageLink(void* pdf, int32_t destPage, double x, double y, double w, double h) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!LinkReady(doc, "PageLink", {x, y, w, h})) return 0;
        // This is the pdfPageLinkEx call with the destination type fixed at 1 and its four
        // parameters at zero. The page is not tested here; a 0 from the creator is told as a bad
        // page.
        return Linked(doc, "PageLink", AddPageLinkH(doc, x, y, w, h, destPage, 1, {0, 0, 0, 0}), RefusePage);
    });
}

// The host gives the type before the page, but AddPageLinkH takes the page first. Both are
// int32_t, so swapping them by accident would still compile.
ZORVA_API int32_t pdfPageLinkEx(void* pdf, int32_t destType, int32_t destPage, double x, double y, double w,
                                double h, double a, double b, double c, double d) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The four destination parameters are checked along with the rectangle, whatever the type
        // is. A caller has to pass usable numbers even for values it does not care about.
        if (!LinkReady(doc, "PageLinkEx", {x, y, w, h, a, b, c, d})) return 0;
        return Linked(doc, "PageLinkEx", AddPageLinkH(doc, x, y, w, h, destPage, destType, {a, b, c, d}),
                      RefusePage);
    });
}

// The destination is chosen by its handle, so a failure of the creator is told as a bad handle and
// not as an empty name.
ZORVA_API int32_t pdfPageLink2(void* pdf, int32_t namedDest, double x, double y, double w, double h) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!LinkReady(doc, "PageLink2", {x, y, w, h})) return 0;
        return Linked(doc, "PageLink2", AddNamedDestLinkByHandleH(doc, x, y, w, h, namedDest), RefuseHandle);
    });
}

ZORVA_API int32_t pdfPageLink3A(void* pdf, const char* namedDest, double x, double y, double w, double h) {
    return NamedLink(pdf, namedDest, x, y, w, h);
}

ZORVA_API int32_t pdfPageLink3W(void* pdf, const uint16_t* namedDest, double x, double y, double w,
                                double h) {
    return NamedLink(pdf, namedDest, x, y, w, h);
}

ZORVA_API int32_t pdfWebLinkA(void* pdf, const char* url, double x, double y, double w, double h) {
    return WebLink(pdf, url, x, y, w, h);
}

ZORVA_API int32_t pdfWebLinkW(void* pdf, const uint16_t* url, double x, double y, double w, double h) {
    return WebLink(pdf, url, x, y, w, h);
}

ZORVA_API int32_t pdfFileLinkA(void* pdf, const char* filePath, double x, double y, double w, double h) {
    return FileLink(pdf, filePath, x, y, w, h);
}

ZORVA_API int32_t pdfFileLinkW(void* pdf, const uint16_t* filePath, double x, double y, double w, double h) {
    return FileLink(pdf, filePath, x, y, w, h);
}

// A search that finds nothing answers 0 and says nothing.
ZORVA_API int32_t pdfFindLinkAnnot(void* pdf, const char* url) {
    // LinkReady is not asked, so a search can run without a current page.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return CheckedCast<int32_t>(FindLinkAnnotH(doc, BytesFromHost(url)));
    });
}

// No open action is an answer (-1), not a failure.
ZORVA_API int32_t pdfGetOpenActionDestination(void* pdf) {
    // The -1 for a bad document handle is the same value as for a missing open action, so the
    // result alone does not tell the two apart.
    return WithDoc(pdf, 0, OnBadHandle<int32_t>{-1},
                   [](TRuzuvAduDoc& doc) { return doc.Part<Actions>().GetOpenActionDestPage(); });
}

// startRange is an index from 0, so the first page of the document is 0. The A form's prefix is
// taken as 8-bit text.
ZORVA_API int32_t pdfAddPageLabelA(void* pdf, int32_t startRange, int32_t format, const char* prefix,
                                   int32_t firstPageNum) {
    return AddPageLabel(pdf, startRange, format, prefix, firstPageNum);
}

ZORVA_API int32_t pdfAddPageLabelW(void* pdf, int32_t startRange, int32_t format, const uint16_t* prefix,
                                   int32_t firstPageNum) {
    return AddPageLabel(pdf, startRange, format, prefix, firstPageNum);
}

ZORVA_API int32_t pdfGetPageLabelCount(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        return static_cast<int32_t>(doc.Part<Navigation>().tables.labels.ranges.size());
    });
}

// A missing record is refused before anything is looked up. The prefix handed out is a pointer not
// copied here, so the host must not free it and should copy the text if it needs it later.
ZORVA_API int32_t pdfGetPageLabel(void* pdf, int32_t index, ZorvaPageLabel* label) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!label) return ApiBool(RefuseInvalid(doc, "GetPageLabel"));
        // The starting zeros and the null prefix keep the copies below defined even if the lookup
        // fails without setting them.
        uint32_t first = 0;
        int32_t style = 0;
        int32_t number = 0;
        const char* prefix = nullptr;
        const bool found = doc.Part<Navigation>().GetPageLabelData(index, &first, &style, &number, &prefix);
        // The record is filled before the result is tested, so a bad index overwrites what the
        // caller had in it, unlike pdfGetNamedDest.
        label->startRange = first;
        label->format = style;
        label->firstPageNum = number;
        label->prefix = prefix;
        // The null test is needed because strlen may not be given a null pointer; a label without
        // a prefix gets length 0.
        label->prefixLen = prefix ? static_cast<uint32_t>(std::strlen(prefix)) : 0;
        label->unicode = 0;
        if (!found) RefuseIndex(doc, "GetPageLabel");
        return ApiBool(found);
    });
}
