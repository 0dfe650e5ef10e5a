/*
 * Turns an icon key into a bitmap by way of a small PDF page. The key selects an SVG string from a
 * constant table, RenderIcon has RenderPass draw it over black and then over white, and each pass
 * goes through a BMP scratch file that is read back and decoded. The two decoded buffers must have
 * the same size and layout, because colour is taken from the first and alpha from comparing both.
 * RenderToolbarIcons repeats this for the toolbar table and leaves a slot without pixels when its
 * icon fails.
 */
#include "viewer/viewer_icons.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "foundation/temp_dir.h"
#include "viewer/viewer_toolbar.h"
#include "zorva/pdf.h"

namespace zorva {

namespace {

// The macros are string literals that the compiler joins with their neighbours, so each table
// entry ends up as one constant SVG document. The stroke and text macros hold attributes only and
// must stand inside a tag that the entry itself closes.
#define ZV_SVG_OPEN "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\">"
#define ZV_INK \
    "stroke=\"#3F3AB0\" stroke-width=\"2\" fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\""
#define ZV_ACCENT \
    "stroke=\"#E78829\" stroke-width=\"2\" fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\""
#define ZV_NAV \
    "stroke=\"#3f8ddd\" stroke-width=\"2\" fill=\"#3f8ddd\" fill-opacity=\"0.14\" stroke-linejoin=\"round\""
// Unlike the attribute macros this is a whole element: a sheet from (8,4) to (25,28) with its
// upper right corner cut off.
#define ZV_PAGE "<path d=\"M8 4h12l5 5v19H8z\" " ZV_INK "/>"
#define ZV_TEXT                                                                                        \
    "font-family=\"DejaVu Sans, sans-serif\" font-size=\"7.5\" font-weight=\"bold\" fill=\"#E78829\" " \
    "text-anchor=\"middle\""
#define ZV_SVG_CLOSE "</svg>"

// Both views point into string literals, which live as long as the program, so copying an entry
// copies no text.
struct IconSvg {
    std::string_view key;
    std::string_view svg;
};

// Drawn on a 32-unit grid: indigo outlines, orange accents, and one blue
// with a light fill for the page-turning arrows.
constexpr std::array<IconSvg, 22> kIcons = {{
    {"open", ZV_SVG_OPEN "<path d=\"M3 8h9l2 3h13v15H3z\" " ZV_INK "/>"
                         "<path d=\"M3 26l4-10h23l-3 10z\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
    {"first",
     ZV_SVG_OPEN "<path d=\"M9 7v18\" " ZV_NAV "/><path d=\"M24 7L12 16l12 9z\" " ZV_NAV "/>" ZV_SVG_CLOSE},
    {"prev", ZV_SVG_OPEN "<path d=\"M22 7L10 16l12 9z\" " ZV_NAV "/>" ZV_SVG_CLOSE},
    {"next", ZV_SVG_OPEN "<path d=\"M10 7l12 9-12 9z\" " ZV_NAV "/>" ZV_SVG_CLOSE},
    {"last",
     ZV_SVG_OPEN "<path d=\"M8 7l12 9-12 9z\" " ZV_NAV "/><path d=\"M23 7v18\" " ZV_NAV "/>" ZV_SVG_CLOSE},
    {"zoomout",
     ZV_SVG_OPEN "<circle cx=\"13\" cy=\"13\" r=\"8\" " ZV_INK "/><path d=\"M19 19l8 8\" " ZV_INK "/>"
                 "<path d=\"M9 13h8\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
    {"zoomin",
     ZV_SVG_OPEN "<circle cx=\"13\" cy=\"13\" r=\"8\" " ZV_INK "/><path d=\"M19 19l8 8\" " ZV_INK "/>"
                 "<path d=\"M9 13h8M13 9v8\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
    {"actual", ZV_SVG_OPEN "<rect x=\"4\" y=\"7\" width=\"24\" height=\"18\" rx=\"2\" " ZV_INK "/>"
                           "<text x=\"16\" y=\"19\" " ZV_TEXT ">1:1</text>" ZV_SVG_CLOSE},
    {"fitwidth",
     ZV_SVG_OPEN ZV_PAGE "<path d=\"M4 17h24M7 14l-3 3 3 3M25 14l3 3-3 3\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
    {"fitheight",
     ZV_SVG_OPEN ZV_PAGE "<path d=\"M16 3v26M13 6l3-3 3 3M13 26l3 3 3-3\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
    {"fitpage", ZV_SVG_OPEN ZV_PAGE "<path d=\"M11 10l3 3M22 10l-3 3M11 24l3-3M22 24l-3-3M14 11v2h-2M19 "
                                    "11v2h2M14 23v-2h-2M19 23v-2h2\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
    {"rotateleft",
     ZV_SVG_OPEN "<path d=\"M12 12h12v16H12z\" " ZV_INK "/>"
                 "<path d=\"M20 6a10 10 0 0 0-14 9M3 12l3 3 3-3\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
    {"rotateright",
     ZV_SVG_OPEN "<path d=\"M8 12h12v16H8z\" " ZV_INK "/>"
                 "<path d=\"M12 6a10 10 0 0 1 14 9M23 12l3 3 3-3\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
    {"bookmarks", ZV_SVG_OPEN ZV_PAGE "<path d=\"M13 4v11l3-3 3 3V4\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
    {"thumbnails", ZV_SVG_OPEN "<rect x=\"3\" y=\"3\" width=\"7\" height=\"7\" " ZV_ACCENT "/>"
                               "<rect x=\"3\" y=\"13\" width=\"7\" height=\"7\" " ZV_ACCENT "/>"
                               "<rect x=\"3\" y=\"23\" width=\"7\" height=\"6\" " ZV_ACCENT "/>"
                               "<rect x=\"14\" y=\"3\" width=\"15\" height=\"26\" " ZV_INK "/>" ZV_SVG_CLOSE},
    {"find", ZV_SVG_OPEN "<path d=\"M4 6h18M4 11h10M4 16h8M4 21h8\" " ZV_INK "/>"
                         "<circle cx=\"19\" cy=\"18\" r=\"6\" " ZV_ACCENT
                         "/><path d=\"M23 22l6 6\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
    {"print", ZV_SVG_OPEN "<path d=\"M9 12V4h14v8\" " ZV_INK "/>"
                          "<rect x=\"3\" y=\"12\" width=\"26\" height=\"11\" rx=\"2\" " ZV_INK "/>"
                          "<path d=\"M9 19h14v9H9z\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
    {"save", ZV_SVG_OPEN "<path d=\"M4 4h20l4 4v20H4z\" " ZV_INK "/>"
                         "<path d=\"M9 4v8h13V4\" " ZV_INK
                         "/><rect x=\"9\" y=\"17\" width=\"14\" height=\"11\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
    {"hand", ZV_SVG_OPEN "<path d=\"M16 3v26M3 16h26\" " ZV_INK "/>"
                         "<path d=\"M12 7l4-4 4 4M12 25l4 4 4-4M7 12l-4 4 4 4M25 12l4 4-4 4\" " ZV_ACCENT
                         "/>" ZV_SVG_CLOSE},
    {"layers", ZV_SVG_OPEN "<path d=\"M16 4l12 6-12 6-12-6z\" " ZV_INK "/>"
                           "<path d=\"M4 16l12 6 12-6\" " ZV_ACCENT "/><path d=\"M4 22l12 6 12-6\" " ZV_INK
                           "/>" ZV_SVG_CLOSE},
    {"pagelayout", ZV_SVG_OPEN "<path d=\"M5 3h14v19H5z\" " ZV_INK "/>"
                               "<path d=\"M13 10h14v19H13z\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
    {"pdf", ZV_SVG_OPEN "<path d=\"M5 3h13l5 5v21H5z\" " ZV_INK "/>"
                        "<text x=\"14\" y=\"19\" " ZV_TEXT
                        ">PDF</text><path d=\"M21 24h9M27 21l3 3-3 3\" " ZV_ACCENT "/>" ZV_SVG_CLOSE},
}};

#undef ZV_SVG_OPEN
#undef ZV_INK
#undef ZV_ACCENT
#undef ZV_NAV
#undef ZV_PAGE
#undef ZV_TEXT
#undef ZV_SVG_CLOSE

// Only A to Z are folded, without consulting the locale; other bytes must match exactly. "Open"
// equals "open", while keys of different length are rejected before any byte is compared.
bool SameAsciiFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// A linear search returning a copy of the first match. RenderIcon treats the empty result as an
// unknown key and stops before it creates a scratch file.
std::string ViewerIconSvg(const std::string& key) {
    for (const IconSvg& icon : kIcons)
        if (SameAsciiFold(icon.key, key)) return std::string(icon.svg);
    return {};
}

}  // namespace zorva

namespace zorva::viewercore {

namespace {

// Assembles the value byte by byte, independent of the host's byte order. The casts to uint8_t
// come first because a plain char may be signed, and a byte such as 0xF0 would otherwise spread
// its sign bits over the result. The caller must ensure that at + 3 lies inside the string.
uint32_t Le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// Reads the regular file at path whole; false for anything else.
bool ReadScratch(const std::string& path, std::string& out) {
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The type is checked on the open descriptor rather than on the path, so the answer concerns
    // the very file that is read below. If the check fails the loop is skipped, but the descriptor
    // is still closed.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    out.clear();
    char buf[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) ok = false;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// The pixels of a 24- or 32-bit uncompressed BMP as blue, green, red rows
// top-down; false unless it is exactly size x size.
bool DecodeBmp(const std::string& b, int size, std::vector<uint8_t>& out) {
    // 54 bytes are the 14-byte file header plus the 40-byte info header. The fixed-offset reads
    // below reach byte 33 at most, so this one test covers them all.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    const uint32_t offset = Le32(b, 10);
    const int32_t width = static_cast<int32_t>(Le32(b, 18));
    const int32_t height = static_cast<int32_t>(Le32(b, 22));
    const uint16_t bits = Le16(b, 28);
    // A negative height is valid and means the rows are stored top-down. INT32_MIN is refused
    // because it has no positive counterpart in 32 bits, and zero because there would be no rows.
    if (Le32(b, 30) != 0 || (bits != 24 && bits != 32) || width < 1 || height == 0 || height == INT32_MIN)
        return false;
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -int64_t{height} : int64_t{height});
    // BMP rows are padded to a multiple of four bytes. At 24 bits a width of 5 needs 15 bytes, and
    // (15 + 3) / 4 * 4 gives 16.
    const uint64_t rowBytes = (uint64_t(width) * bits / 8 + 3) / 4 * 4;
    // The sum is done in 64 bits, where even the largest width and height that pass the checks
    // above do not wrap. Once it holds, the copy loop needs no bounds test of its own.
    if (uint64_t{offset} + rows * rowBytes > b.size()) return false;
    if (width != size || rows != static_cast<uint64_t>(size)) return false;
    const size_t bpp = bits / 8;
    out.assign(static_cast<size_t>(size) * size * 3, 0);
    for (int y = 0; y < size; ++y) {
        // A positive height means the bottom row comes first in the file. At size 16, output row 0
        // is then read from file row 15; with a negative height the row numbers agree.
        const uint64_t fileRow = height > 0 ? uint64_t(size - 1 - y) : uint64_t(y);
        const size_t base = static_cast<size_t>(offset + fileRow * rowBytes);
        for (int x = 0; x < size; ++x) {
            const size_t from = base + static_cast<size_t>(x) * bpp;
            // Copies blue, green and red; at 32 bits the fourth byte is skipped, since from
            // advances by bpp and the output by three.
            std::memcpy(&out[(static_cast<size_t>(y) * size + x) * 3], b.data() + from, 3);
        }
    }
    return true;
}

// One rendering of the icon over a square of colour background; the
// scratch file is the caller's, made exclusively for this render.
bool RenderPass(const std::string& svg, int size, uint32_t background, const std::string& bmpPath,
                std::vector<uint8_t>& bgr) {
    void* pdf = pdfNewPDF();
    if (!pdf) return false;
    // The page measures size by size units and is later rendered at size by size pixels, so one
    // page unit becomes one pixel.
    const double edge = size;
    // The chain stops at the first failing call. The background rectangle has to be painted before
    // the SVG, as later content covers earlier content on a PDF page.
    bool ok = pdfCreateNewPDFA(pdf, nullptr) && pdfSetPageWidth(pdf, edge) && pdfSetPageHeight(pdf, edge) &&
              pdfAppend(pdf) && pdfSetFillColor(pdf, background) && pdfRectangle(pdf, 3, 0, 0, edge, edge);
    // An icon whose drawing fails is no icon: a bare square would pass for one.
    if (ok)
        ok = pdfInsertSVGEx(pdf, reinterpret_cast<const uint8_t*>(svg.data()), static_cast<uint32_t>(svg.size()),
                            0, 0, edge, edge) != 0;
    if (ok) ok = pdfEndPage(pdf) != 0;
    if (ok) ok = pdfRenderPageToImageA(pdf, 1, bmpPath.c_str(), 0, size, size, 0, 2, 0, 4) != 0;
    // Reached whether or not the steps above succeeded, so the engine document is released on both
    // outcomes. The rendered file stays behind for ReadScratch.
    pdfDeletePDF(pdf);
    std::string bytes;
    return ok && ReadScratch(bmpPath, bytes) && DecodeBmp(bytes, size, bgr);
}

}  // namespace

bool RenderIcon(const std::string& key, int size, IconBitmap* out) {
    // Every failure path returns before out is written, so the caller's bitmap keeps its previous
    // contents when the result is false.
    if (size < 1 || !out) return false;
    const std::string svg = ViewerIconSvg(key);
    if (svg.empty()) return false;
    const std::string dir = PlatformTempDirU8();
    if (dir.empty()) return false;
    // A name of our own, made exclusively: another viewer's icons or a
    // planted link can never meet this render.
    std::string path = dir + "zorva_vwr_icon_XXXXXX.bmp";
    // The 4 is the length of ".bmp", which must stay behind the six replaced characters. mkstemps
    // writes the final name into path itself and creates the file; the descriptor is closed at
    // once because the renderer and ReadScratch open the file by name.
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) return false;
    ::close(fd);
    std::vector<uint8_t> overBlack;
    std::vector<uint8_t> overWhite;
    // Both passes share the scratch file, which works because the first is fully decoded into
    // memory before the second starts. The file is removed afterwards even if a pass failed.
    const bool ok =
        RenderPass(svg, size, 0x000000, path, overBlack) && RenderPass(svg, size, 0xFFFFFF, path, overWhite);
    ::unlink(path.c_str());
    const size_t n = static_cast<size_t>(size) * size;
    if (!ok || overBlack.size() != n * 3 || overWhite.size() != n * 3) return false;
    out->size = size;
    out->pixels.assign(n * 4, 0);
    for (size_t i = 0; i < n; ++i) {
        // Over black the colour is already premultiplied; what the white
        // background adds is what shows through.
        const int shows = std::max(int(overWhite[i * 3 + 2]) - int(overBlack[i * 3 + 2]), 0);
        std::memcpy(&out->pixels[i * 4], &overBlack[i * 3], 3);
        // Red alone is enough, since both backgrounds are neutral. An untouched pixel reads 0 and
        // 255, giving alpha 0; a solid one reads the same twice, giving 255; 100 over black and
        // 227 over white give 255 - 127 = 128. The clamp at zero above matters because a negative
        // difference would push the value past 255 and wrap it to almost transparent.
        out->pixels[i * 4 + 3] = static_cast<uint8_t>(255 - shows);
    }
    return true;
}

std::vector<IconBitmap> RenderToolbarIcons(int size) {
    const auto& table = ToolbarTable();
    std::vector<IconBitmap> icons;
    // Separators take no slot, so a button, a separator and a button make two slots. All slots
    // exist before any rendering, which lets the next loop fill them by iconIndex instead of by
    // table order.
    for (const auto& entry : table)
        if (!entry.separator) icons.push_back(IconBitmap{size, {}});
    for (const auto& entry : table) {
        // An index outside the slots is skipped, so a mismatched table entry costs its icon and
        // not a write beyond the vector.
        if (!ToolbarEntryHasIcon(entry) || entry.iconIndex < 0 ||
            entry.iconIndex >= static_cast<int>(icons.size()))
            continue;
        IconBitmap& slot = icons[static_cast<size_t>(entry.iconIndex)];
        if (!RenderIcon(entry.iconKey, size, &slot)) slot = IconBitmap{size, {}};
    }
    return icons;
}

}  // namespace zorva::viewercore
