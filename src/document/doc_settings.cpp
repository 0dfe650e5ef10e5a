/*
 * Applies page geometry, viewer and host settings to the document object and hands stored texts
 * back. The setters write to the document's settings and output groups or to hostSettings, while
 * the size, box and orientation setters also change the current page or surface if there is one.
 * The text getters copy into one of two shared result buffers, ansi for the A forms and wide for
 * the W forms. A returned pointer therefore holds only until the next write to the same buffer.
 */
#include "document/doc_settings.h"

#include <cstddef>

#include "document/doc.h"
#include "document/page.h"
#include "foundation/unicode_text.h"
#include "foundation/wide_text.h"

namespace zorva {

namespace {

struct PageFormat {
    double width, height;
};

// The format code is the position in this table, so reordering or inserting rows changes what
// existing codes mean. Values are points, width first: code 19 is the last entry of the fourth
// row, 612 by 792.
constexpr PageFormat kPageFormats[] = {
    {841.89, 1190.55},  {595.28, 841.89},   {419.53, 595.28},   {708.66, 1000.63}, {498.9, 708.66},
    {354.33, 498.9},    {918.43, 1298.27},  {648.19, 918.43},   {459.21, 648.19},  {323.15, 459.21},
    {323.15, 648.19},   {311.81, 623.62},   {649.13, 918.43},   {462.44, 649.13},  {323.15, 462.44},
    {324.57, 649.13},   {419.53, 595.28},   {323.15, 595.28},   {612, 1008},       {612, 792},
    {2383.94, 3370.39}, {1683.78, 2383.94}, {1190.55, 1683.78}, {297.64, 419.53},  {209.76, 297.64},
    {147.4, 209.76},    {104.88, 147.4},    {73.7, 104.88},
};

struct TabWord {
    const char* word;
    const char* letter;
};

// Words must be upper case here, because TabOrderLetter folds the host's text to upper case before
// it compares.
constexpr TabWord kTabWords[] = {
    {"R", "R"}, {"ROW", "R"},        {"C", "C"},      {"COLUMN", "C"}, {"S", "S"},      {"STRUCTURE", "S"},
    {"A", "A"}, {"ANNOTATION", "A"}, {"ANNOTS", "A"}, {"W", "W"},      {"WIDGET", "W"}, {"WIDGETS", "W"},
};

bool IsTabBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

bool PageFormatSize(int32_t code, double& width, double& height) {
    // The negative test comes before the cast, which would turn -1 into a huge index. On failure
    // width and height stay as the caller had them.
    if (code < 0 || static_cast<size_t>(code) >= std::size(kPageFormats)) return false;
    width = kPageFormats[code].width;
    height = kPageFormats[code].height;
    return true;
}

// Blanks inside the text are kept, so only a single whole word can match: " annots\n" becomes
// ANNOTS and yields A, while "tab row" yields an empty string.
std::string TabOrderLetter(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsTabBlank(text[begin])) ++begin;
    while (end > begin && IsTabBlank(text[end - 1])) --end;
    std::string word = text.substr(begin, end - begin);
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const TabWord& entry : kTabWords)
        if (word == entry.word) return entry.letter;
    return std::string();
}

DocSetup::DocSetup(TRuzuvAduDoc& doc) : doc_(doc) {}

bool DocSetup::SetPageFormat(int32_t code) {
    double width = 0;
    double height = 0;
    if (!PageFormatSize(code, width, height)) return false;
    // The pending size is set even when a page is current, unlike box 0 of SetPageBBox, which sets
    // it only when there is no surface to size.
    doc_.output.pendingPageWidth = width;
    doc_.output.pendingPageHeight = height;
    if (TRuzuvAduPage* page = doc_.CurrentPagePtr()) {
        page->width = width;
        page->height = height;
    }
    return true;
}

bool DocSetup::SetPageBBox(int32_t box, double x1, double y1, double x2, double y2) {
    TRuzuvAduPage* page = doc_.content.open ? doc_.CurrentPagePtr() : nullptr;
    // Box 0 is the page size, so only the extent is kept and the origin is dropped: corners 10, 20
    // and 110, 220 give 100 by 200. An open canvas takes precedence over the page.
    if (box == 0) {
        // No template table exists yet, so an open canvas is sized directly.
        TRuzuvAduPage* target = doc_.content.currentCanvas ? doc_.content.currentCanvas : page;
        if (target) {
            target->width = x2 - x1;
            target->height = y2 - y1;
        } else {
            doc_.output.pendingPageWidth = x2 - x1;
            doc_.output.pendingPageHeight = y2 - y1;
        }
        return true;
    }
    if (box < 0 || box > 4 || !page) return false;
    // Boxes are kept at single precision, as the host gave them.
    page->boxes[box] = {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                        static_cast<float>(y2)};
    // GetCurrentPageBBox reports a box only when this flag is set.
    page->boxSet[box] = 1;
    return true;
}

// Box 0 and negative codes give the page size with its origin at 0, 0. On failure the four outputs
// are left untouched, and on success all four are written, so none may be null.
bool DocSetup::GetCurrentPageBBox(int32_t box, double* x1, double* y1, double* x2, double* y2) const {
    const TRuzuvAduPage* page = doc_.CurrentPagePtr();
    if (!page || box > 4) return false;
    if (box <= 0) {
        *x1 = 0;
        *y1 = 0;
        *x2 = page->width;
        *y2 = page->height;
        return true;
    }
    if (!page->boxSet[box]) return false;
    *x1 = page->boxes[box][0];
    *y1 = page->boxes[box][1];
    *x2 = page->boxes[box][2];
    *y2 = page->boxes[box][3];
    return true;
}

bool DocSetup::SetPageOrient(int32_t angle) {
    // Other angles, -90 and 450 included, count as 0 instead of being refused.
    if (angle != 90 && angle != 180 && angle != 270) angle = 0;
    doc_.settings.defaultOrientation = angle;
    if (TRuzuvAduPage* surface = doc_.CurrentSurface()) surface->rotation = angle;
    return true;
}

bool DocSetup::SetViewerPreferences(int32_t flags) {
    // Flags accumulate: 1 followed by 4 leaves 5, and passing 0 changes nothing.
    doc_.settings.viewerPreferences |= flags;
    return true;
}

// Either pointer may be null when the caller does not want that value; the second value is always
// 0.
bool DocSetup::GetViewerPreferences(int32_t* flags, int32_t* second) const {
    if (flags) *flags = doc_.settings.viewerPreferences;
    if (second) *second = 0;
    return true;
}

bool DocSetup::SetResolution(uint32_t dpi) {
    doc_.settings.resolution = static_cast<int>(dpi);
    return true;
}

bool DocSetup::SetUseTransparency(bool value) {
    doc_.settings.useTransparency = value;
    return true;
}

bool DocSetup::SetUseGlobalImpFiles(bool value) {
    doc_.settings.useGlobalImportFiles = value;
    return true;
}

bool DocSetup::SetPageLayout(int32_t code) {
    // A code out of range keeps the earlier layout and still reports success; SetPageMode treats
    // its own range the same way.
    if (code >= 0 && code <= 6) doc_.settings.pageLayout = code;
    return true;
}

bool DocSetup::SetPageMode(int32_t code) {
    if (code >= 0 && code <= 5) doc_.settings.pageMode = code;
    return true;
}

bool DocSetup::SetTabsMode(const std::string& text) {
    std::string letter = TabOrderLetter(text);
    // A text that names no order, an empty one included, leaves the earlier mode in place.
    if (letter.empty()) return false;
    hostSettings.tabOrderMode = std::move(letter);
    return true;
}

namespace {

// The pointer is taken after the assignment, since assigning may move the buffer's storage.
const char* Narrow(std::string& buffer, const std::string& value) {
    buffer = value;
    return buffer.c_str();
}

const char16_t* Wide(std::u16string& buffer, std::u16string value) {
    buffer = std::move(value);
    return buffer.c_str();
}

}  // namespace

const char* DocSetup::GetTabOrderModeA() {
    const std::string& mode = hostSettings.tabOrderMode;
    return mode.empty() ? nullptr : Narrow(doc_.results.ansi, mode);
}

const char16_t* DocSetup::GetTabOrderModeW() {
    const std::string& mode = hostSettings.tabOrderMode;
    return mode.empty() ? nullptr : Wide(doc_.results.wide, u16_from_bytes(mode));
}

const char* DocSetup::GetBaseURLA() {
    const std::u16string& url = hostSettings.baseURL;
    return url.empty() ? nullptr : Narrow(doc_.results.ansi, WinAnsiEncode(url));
}

const char16_t* DocSetup::GetBaseURLW() {
    const std::u16string& url = hostSettings.baseURL;
    return url.empty() ? nullptr : Wide(doc_.results.wide, url);
}

// Paths: the A form hands out the bytes the system is given (UTF-8 of a
// UTF-16 path), the W form the units a W path came with, or the
// characters of the system's bytes.
const char* DocSetup::GetDocFileNameA() {
    // The UTF-16 path wins when both are filled; outputPath counts only while outputPathW is
    // empty.
    const DocContent& c = doc_.content;
    return Narrow(doc_.results.ansi, c.outputPathW.empty() ? c.outputPath : utf8_from_u16(c.outputPathW));
}

const char16_t* DocSetup::GetDocFileNameW() {
    if (!doc_.content.outputPathW.empty()) return Wide(doc_.results.wide, doc_.content.outputPathW);
    return Wide(doc_.results.wide, U16FromSystemBytes(doc_.content.outputPath));
}

// An unset name comes back as an empty text, not as null as with the tab order mode and base URL.
const char* DocSetup::GetCairoFileNameA() { return Narrow(doc_.results.ansi, hostSettings.cairoFileName); }

const char16_t* DocSetup::GetCairoFileNameW() {
    return Wide(doc_.results.wide, U16FromSystemBytes(hostSettings.cairoFileName));
}

const char* DocSetup::GetPDFiumFileNameA() { return Narrow(doc_.results.ansi, hostSettings.pdfiumFileName); }

const char16_t* DocSetup::GetPDFiumFileNameW() {
    return Wide(doc_.results.wide, U16FromSystemBytes(hostSettings.pdfiumFileName));
}

}  // namespace zorva
