/*
 * Scores a page picture drawn by the engine against those mutool and pdftoppm draw of the same
 * page. A file path goes through both readers, whose pictures are brought to one scale, turned
 * back, cut to a shared size and passed to Psnr and MeetsFidelity. The boxes read from pdfinfo let
 * a caller cut a media box picture to the crop box first, because the judging does not do it. A
 * reader that fails comes back as false, which ExpectMeetsReaders turns into a test failure.
 */
#include "support/page_judge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "zorva.h"

namespace testsupport {

namespace {

// Corners in order, as a reader takes a box given the other way round.
void ReadBox(std::istringstream& in, double box[4]) {
    double v[4] = {0, 0, 0, 0};
    // A line with fewer than four numbers leaves the box as it was, all zeros in a fresh
    // PageGeometry.
    if (!(in >> v[0] >> v[1] >> v[2] >> v[3])) return;
    box[0] = std::min(v[0], v[2]);
    box[1] = std::min(v[1], v[3]);
    box[2] = std::max(v[0], v[2]);
    box[3] = std::max(v[1], v[3]);
}

}  // namespace

std::vector<PageGeometry> PageGeometries(const std::string& pdf) {
    int pages = 0;
    // pdfinfo is bounded: its box listing never ends on some damaged files.
    for (const std::string& line : SplitLines(RunTool({"timeout", "60", "pdfinfo", pdf}).output))
        if (line.rfind("Pages:", 0) == 0) pages = std::atoi(line.c_str() + 6);
    std::vector<PageGeometry> info(static_cast<size_t>(std::max(pages, 0)));
    if (pages == 0) return info;
    const ToolResult boxes =
        RunTool({"timeout", "60", "pdfinfo", "-box", "-f", "1", "-l", std::to_string(pages), pdf});
    for (const std::string& line : SplitLines(boxes.output)) {
        std::istringstream in(line);
        std::string word, what;
        int page = 0;
        // Lines about the whole document fail here, as they lack "Page", a number and a label; the
        // range test keeps the index below inside info.
        if (!(in >> word >> page >> what) || word != "Page" || page < 1 || page > pages) continue;
        PageGeometry& p = info[static_cast<size_t>(page - 1)];
        if (what == "rot:") {
            in >> p.rotate;
            // In C++ -90 % 360 stays -90, so 360 is added before the second remainder: -90 becomes
            // 270.
            p.rotate = ((p.rotate % 360) + 360) % 360;
        } else if (what == "MediaBox:") {
            ReadBox(in, p.media);
        } else if (what == "CropBox:") {
            ReadBox(in, p.crop);
        } else if (what == "BleedBox:") {
            ReadBox(in, p.bleed);
        } else if (what == "TrimBox:") {
            ReadBox(in, p.trim);
        } else if (what == "ArtBox:") {
            ReadBox(in, p.art);
        }
    }
    return info;
}

Picture CutMediaToCrop(const Picture& media, const PageGeometry& page, int dpi) {
    const double scale = dpi / 72.0;
    // The readers show the crop box as far as it lies on the media box.
    const double x0 = std::max(page.crop[0], page.media[0]), x1 = std::min(page.crop[2], page.media[2]);
    const double y0 = std::max(page.crop[1], page.media[1]), y1 = std::min(page.crop[3], page.media[3]);
    // Boxes that do not overlap, or were never read and are all zero, give no area to cut to, so
    // the picture stays whole.
    if (!(x1 > x0) || !(y1 > y0)) return media;
    const int left = static_cast<int>(std::lround((x0 - page.media[0]) * scale));
    // Page y grows upward and rows grow downward, so the top is measured from the upper media
    // edge: media top 792, crop top 720 at 144 dpi gives row 144.
    const int top = static_cast<int>(std::lround((page.media[3] - y1) * scale));
    const int w = static_cast<int>(std::lround((x1 - x0) * scale));
    const int h = static_cast<int>(std::lround((y1 - y0) * scale));
    if (left == 0 && top == 0 && w >= media.width && h >= media.height) return media;
    return Crop(media, left, top, w, h);
}

void CutToCommonArea(Picture& a, Picture& b) {
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    if (a.width != w || a.height != h) a = Crop(a, 0, 0, w, h);
    if (b.width != w || b.height != h) b = Crop(b, 0, 0, w, h);
}

Figures JudgePictures(Picture ours, Picture mutool, Picture poppler, int rotate) {
    // Our picture is unturned; the readers turn the page.
    const int turns = ((rotate % 360) + 360) % 360 / 90;
    mutool = QuarterTurn(mutool, -turns);
    poppler = QuarterTurn(poppler, -turns);
    // Three cuts are needed because each handles two pictures. With mutool 100 x 200, poppler 101
    // x 199 and ours 99 x 200, the first leaves 100 x 199, the second brings ours and mutool to 99
    // x 199, and the third brings poppler there too.
    CutToCommonArea(mutool, poppler);
    CutToCommonArea(ours, mutool);
    CutToCommonArea(mutool, poppler);
    Figures f;
    f.ours = Psnr(ours, mutool);
    f.peers = Psnr(mutool, poppler);
    f.meets = MeetsFidelity(ours, mutool, poppler, &f.why);
    return f;
}

bool UndoUserUnit(const std::string& pdf, int page, int dpi, const Picture& poppler, Picture& mutool) {
    // A difference of up to a fifth passes as rounding. Widths of 1224 against 612 differ by 612,
    // more than 122, so u is 2 and 144 dpi becomes 72.
    if (poppler.width <= 0 || std::abs(mutool.width - poppler.width) <= poppler.width / 5) return true;
    const double u = static_cast<double>(mutool.width) / poppler.width;
    return RenderPageMutool(pdf, page, static_cast<int>(std::lround(dpi / u)), mutool);
}

bool ReaderPictures(const std::string& pdf, int page, int dpi, Picture& mutool, Picture& poppler) {
    // The order matters: UndoUserUnit compares the widths of both finished pictures.
    return RenderPageMutool(pdf, page, dpi, mutool) && RenderPagePoppler(pdf, page, dpi, poppler) &&
           UndoUserUnit(pdf, page, dpi, poppler, mutool);
}

bool JudgePage(const std::string& pdf, int page, int dpi, const Picture& ours, int rotate, Figures& out) {
    Picture mutool, poppler;
    if (!ReaderPictures(pdf, page, dpi, mutool, poppler)) return false;
    out = JudgePictures(ours, mutool, poppler, rotate);
    return true;
}

bool RenderDocumentPage(void* pdf, int page, int dpi, Picture& out, double* ms) {
    void* handle = pdfGetPageObject(pdf, page);
    float box[4] = {0, 0, 0, 0};
    // These calls report success as -1, so anything else means there is no box.
    if (!handle || pdfGetPageBBox(handle, ZORVA_BOX_MEDIA, box) != -1) return false;
    const double scale = dpi / 72.0;
    const long w = std::lround(std::fabs(box[2] - box[0]) * scale);
    const long h = std::lround(std::fabs(box[3] - box[1]) * scale);
    // The limit also keeps the row length w * 3 within int32_t and the buffer at 1.2 GB or less.
    if (w < 1 || h < 1 || w > 20000 || h > 20000) return false;
    std::vector<uint8_t> bits(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    // The rasterizer draws once when it is made; only pdfRenderPage is timed.
    void* ras = rasCreateRasterizer(pdf, 0, bits.data(), static_cast<int32_t>(w), static_cast<int32_t>(h),
                                    static_cast<int32_t>(w * 3), ZORVA_RAS_RGB);
    if (!ras) return false;
    ZorvaRasterImg record{};
    record.structSize = static_cast<int32_t>(sizeof record);
    record.matrix[0] = record.matrix[3] = 1;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = pdfRenderPage(pdf, handle, ras, &record) == -1;
    if (ms) *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // The rasterizer was given the memory of bits, so it is deleted before the buffer moves to
    // out, and on a failed render too.
    rasDeleteRasterizer(&ras);
    if (!ok) return false;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.rgb = std::move(bits);
    return true;
}

std::string FiguresLine(const std::string& label, const Figures& f) {
    char line[512];
    std::snprintf(line, sizeof line, "%s: ours vs mutool %.2f dB, mutool vs pdftoppm %.2f dB%s",
                  label.c_str(), f.ours, f.peers, f.meets ? "" : " (misses the rule)");
    return line;
}

void ExpectMeetsReaders(const std::string& label, const std::string& pdf, int dpi, const Picture& ours) {
    Figures f;
    // ASSERT_TRUE leaves this function at once, so figures that were never filled in are not
    // printed.
    ASSERT_TRUE(JudgePage(pdf, 1, dpi, ours, 0, f)) << label << ": a reader drew nothing";
    std::printf("[ figures  ] %s\n", FiguresLine(label, f).c_str());
    EXPECT_TRUE(f.meets) << label << ": " << f.why;
}

}  // namespace testsupport
