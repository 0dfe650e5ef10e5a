/*
 * Turns pages into pixels, and pixels into files. A page render settles the pixel size, gathers
 * content and resources, draws in bands and checks the result before handing out RGB. The image
 * writer is a sequence of calls sharing state in the object: creating it stores a path, adding
 * converts frames to 24-bit RGB in memory, and closing writes one TIFF and clears everything.
 * Table images are saved either as the bytes they hold or as a BMP after reduction to 8 bits a
 * sample. Reasons for failure travel through an optional string or through the path's failure
 * field.
 */
#include "images/image_output.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <utility>

#include "document/doc.h"
#include "document/doc_identity.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "document/render_sync.h"
#include "foundation/checked_int.h"
#include "images/image_loader.h"
#include "images/image_table.h"
#include "images/ocr_bridge.h"
#include "images/page_bands.h"
#include "images/page_render_seam.h"
#include "images/raster_writers.h"

namespace zorva {

namespace {

// Every kind of resource an imported page brings.
constexpr uint32_t kAllImportResources = 255;
// Stands in for a dpi of 0: a 612 x 792 point page then becomes 1275 x 1650 pixels.
constexpr uint32_t kDefaultDpi = 150;

// v rounded half away from zero, when it is a side a page may be rendered at.
std::optional<int32_t> RenderSide(double v) {
    const double r = std::round(v);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // test precedes the cast because converting an out-of-range double to an integer is undefined.
    // 0.5 rounds to 1 and passes; 0.4 rounds to 0 and does not.
    if (!(r >= 1 && r <= kMaxRenderSide)) return std::nullopt;
    return static_cast<int32_t>(r);
}

void Tell(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
}

// A stream can fail without setting errno, so 0 gets a text of its own.
std::string OsReason(int error) { return error ? std::strerror(error) : "unknown error"; }

// The first byte of each 16-bit sample (stored high byte first).
std::string HighBytes(const std::string& samples, uint64_t count) {
    // The caller must have checked that samples holds 2 * count bytes; nothing is tested here. The
    // pair 12 34 (hex) becomes 12.
    std::string out(count, '\0');
    for (uint64_t i = 0; i < count; ++i) out[i] = samples[2 * i];
    return out;
}

}  // namespace

// Chooses the size in three ways: two positive sides are taken as they are, even if that stretches
// the page; one positive side sets the other by the page's aspect; otherwise the dpi decides. A
// 612 x 792 page with width 306 gets height 396. The outputs are untouched on failure.
bool RenderPixelSize(double pageWidth, double pageHeight, uint32_t dpi, int32_t pixelWidth,
                     int32_t pixelHeight, int32_t& outWidth, int32_t& outHeight) {
    // Doubles hold every product here exactly enough; the range test
    // comes before any conversion back to an integer.
    double pw = pixelWidth;
    double ph = pixelHeight;
    if (pixelWidth > 0 && pixelHeight <= 0 && pageWidth > 0) {
        ph = pw * pageHeight / pageWidth;
    } else if (pixelWidth <= 0 && pixelHeight > 0 && pageHeight > 0) {
        pw = ph * pageWidth / pageHeight;
    } else if (pixelWidth <= 0 || pixelHeight <= 0) {
        const double r = dpi == 0 ? kDefaultDpi : dpi;
        pw = pageWidth * r / 72;
        ph = r * pageHeight / 72;
    }
    const std::optional<int32_t> w = RenderSide(pw);
    const std::optional<int32_t> h = RenderSide(ph);
    if (!w || !h) return false;
    outWidth = *w;
    outHeight = *h;
    return true;
}

ImageOutput::ImageOutput(TRuzuvAduDoc& doc) : doc_(doc) {}

// Frames not yet written are dropped, not saved.
void ImageOutput::OnReset() { ResetImageWriter(); }

// ---- Pages to pixels

bool ImageOutput::RenderPageToRGBBuffer(int32_t page, uint32_t dpi, int32_t pixelWidth, int32_t pixelHeight,
                                        std::string& rgb, int32_t& outWidth, int32_t& outHeight,
                                        std::string* why) {
    const auto& pages = doc_.content.pages;
    // Pages count from 1 here but from 0 in the table, so 0 has to be refused before the
    // subtraction.
    if (page < 1 || static_cast<size_t>(page) > pages.size()) {
        Tell(why, "Invalid page number!");
        return false;
    }
    const int32_t index = page - 1;
    const TRuzuvAduPage* p = pages[static_cast<size_t>(index)].get();

    int32_t pw = 0, ph = 0;
    // Checked before any content is gathered, so an impossible size costs no rendering work.
    if (!RenderPixelSize(p->width, p->height, dpi, pixelWidth, pixelHeight, pw, ph)) {
        Tell(why, "The pixel size must be 1 to 20000 on each side!");
        return false;
    }

    // Held until the pixels are out, so an import of pending annotations
    // cannot change the page while it is read and drawn.
    WholePageRenderScope scope(doc_);
    // The same content string and resource bundle go through each gathering step below, and the
    // renderer gets both. Keep these steps ahead of the drawing call and inside the scope above.
    std::string content;
    GetPageRenderContent(doc_, index, content);
    std::unique_ptr<RenderResources> bundle = BuildRenderResources(doc_);
    AddImportPageResources(doc_, index, kAllImportResources, *bundle, content, true);
    AddWorkingTemplates(doc_, *bundle, content, true, index);
    // Pictures beyond the renderer's surface are drawn in bands.
    std::string pixels =
        RenderPageInBands(content, p->width, p->height, pw, ph, *bundle, WholePageView(doc_, index));
    // Drawing is finished, so the resources are released before the result is checked.
    bundle.reset();

    rgb = std::move(pixels);
    if (rgb.empty()) {
        Tell(why, "The page could not be rendered!");
        return false;
    }
    // The writers read pw * ph * 3 bytes; a short result is no picture.
    if (rgb.size() / 3 / static_cast<uint64_t>(pw) < static_cast<uint64_t>(ph)) {
        // Whole rows are compared: at 100 x 50, 14999 bytes give 4999 pixels and 49 rows, which is
        // too few. Clearing leaves the caller no partial picture.
        rgb.clear();
        Tell(why, "The renderer gave fewer pixels than the page needs!");
        return false;
    }
    outWidth = pw;
    outHeight = ph;
    return true;
}

bool ImageOutput::RenderPageToBMPFile(int32_t page, const ImgOutPath& path, uint32_t dpi, int32_t pixelWidth,
                                      int32_t pixelHeight) {
    std::string rgb;
    int32_t w = 0, h = 0;
    std::string why;
    if (!RenderPageToRGBBuffer(page, dpi, pixelWidth, pixelHeight, rgb, w, h, &why)) {
        // The path is passed as const, yet its failure field can still be set; that is how the
        // reason reaches the caller.
        path.failure = why;
        return false;
    }
    return WriteBMP24(path, rgb, w, h);
}

// ---- The image writer

bool ImageOutput::CreateImageWriter(const std::string& path) {
    // Nothing touches the disk yet, so a bad path shows up only on closing. Creating again before
    // closing discards the frames collected so far.
    imageWriterOpen = true;
    imageWriterPath = path;
    imageWriterFrames.clear();
    return true;
}

// Converts one picture to RGB and appends it. Input it cannot use is skipped and still answered
// with true, so the result does not tell whether a frame was added. The pixels are copied, so the
// caller's buffer is not needed after the return.
bool ImageOutput::AddImageWriterFrame(const uint8_t* pixels, uint64_t count, int32_t width, int32_t height,
                                      int32_t bitsPerPixel, int32_t components, int64_t stride,
                                      const uint8_t* palette, int32_t paletteCount, bool invert) {
    if (components <= 0 || count == 0 || !pixels || width <= 0 || height <= 0) return true;
    enum class Layout { kRgb, kPalette, kGrey, kBits };
    // 24 bits over 3 components and 32 over 4 both give 8. Pixels with more than three components
    // use their first three bytes as RGB and skip the rest.
    const int32_t bitsPerComponent = bitsPerPixel / components;
    Layout layout;
    if (bitsPerComponent == 8 && components >= 3)
        layout = Layout::kRgb;
    else if (bitsPerComponent == 8 && components == 1)
        layout = palette && paletteCount > 0 ? Layout::kPalette : Layout::kGrey;
    else if (bitsPerComponent == 1 && components == 1)
        layout = Layout::kBits;
    else
        return true;  // 2 components, 16 bits, 2 or 4 bits: no frame

    // The frame is as large as the decoders ever make.
    const uint64_t area = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // This also bounds the buffer below, which takes three bytes per pixel.
    if (area > kMaxDecodedPixels) return true;

    // In 64 bits: a 32-bit product would wrap for large sizes and let a
    // short buffer pass the count test.
    const int64_t rowBytes =
        layout == Layout::kBits ? (int64_t{width} + 7) / 8 : int64_t{width} * int64_t{components};
    // A stride of 0 or less means rows packed to whole bytes: 10 one-bit pixels take (10 + 7) / 8
    // = 2 bytes.
    const int64_t rowStride = stride > 0 ? stride : (int64_t{width} * int64_t{bitsPerPixel} + 7) / 8;
    // Rows narrower than their pixels would run past the last row's end.
    if (rowStride < rowBytes) return true;
    // The last row must be present with its padding too. Ten RGB pixels a row at stride 32 and
    // height 5 need 160 bytes; 158 are not enough.
    const std::optional<uint64_t> needed = TryMul<uint64_t>(rowStride, height);
    if (!needed || count < *needed) return true;

    ImageWriterFrame frame;
    frame.width = width;
    frame.height = height;
    frame.rgb.resize(area * 3);
    char* out = frame.rgb.data();
    const uint8_t* row = pixels;
    for (int32_t y = 0; y < height; ++y, row += rowStride) {
        for (int32_t x = 0; x < width; ++x, out += 3) {
            switch (layout) {
                case Layout::kRgb: {
                    const uint8_t* s = row + static_cast<size_t>(x) * static_cast<size_t>(components);
                    out[0] = static_cast<char>(s[0]);
                    out[1] = static_cast<char>(s[1]);
                    out[2] = static_cast<char>(s[2]);
                    break;
                }
                case Layout::kPalette: {
                    const uint8_t v = row[x];
                    // An index past the palette takes entry 0: with 16 colours, 200 reads the
                    // first. That entry exists because this layout is chosen only for a positive
                    // paletteCount, and the caller must supply three bytes per entry.
                    const uint8_t* c = palette + (v < paletteCount ? 3 * size_t{v} : 0);
                    out[0] = static_cast<char>(c[0]);
                    out[1] = static_cast<char>(c[1]);
                    out[2] = static_cast<char>(c[2]);
                    break;
                }
                case Layout::kGrey:
                    out[0] = out[1] = out[2] = static_cast<char>(row[x]);
                    break;
                case Layout::kBits: {
                    // The leftmost pixel is the highest bit: x = 10 reads bit 5 of the row's
                    // second byte.
                    const bool bit = ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
                    // A set bit is white unless invert is on. The other layouts ignore invert.
                    out[0] = out[1] = out[2] = static_cast<char>(bit != invert ? 0xFF : 0x00);
                    break;
                }
            }
        }
    }
    imageWriterFrames.push_back(std::move(frame));
    return true;
}

// Writes the collected frames, then empties the writer whether or not that worked. After a failure
// the frames are gone, and the caller has to create the writer and add them again.
bool ImageOutput::CloseImageWriterToTIFF(std::string* why) {
    bool ok = false;
    if (imageWriterFrames.empty()) {
        Tell(why, "The image holds no frames!");
    } else {
        ImgOutPath path;
        path.path = imageWriterPath;
        std::vector<TiffFrameRef> refs;
        // These entries point into the frames' own buffers, so the frame list must not change
        // until the write is done.
        refs.reserve(imageWriterFrames.size());
        for (const ImageWriterFrame& f : imageWriterFrames)
            refs.push_back({reinterpret_cast<const uint8_t*>(f.rgb.data()), f.rgb.size(), f.width, f.height});
        ok = WriteMultiPageTIFF(path, refs, true);
        if (!ok) Tell(why, path.failure.empty() ? "Cannot write file: " + imageWriterPath : path.failure);
    }
    ResetImageWriter();
    return ok;
}

void ImageOutput::ResetImageWriter() {
    imageWriterOpen = false;
    imageWriterPath.clear();
    imageWriterFrames.clear();
}

// ---- Images of the table to files

bool ImageOutput::SaveImageIdxToFile(int32_t index, const ImgOutPath& path) {
    // Must start empty: the open step below uses its own message only if none has been set by
    // then.
    path.failure.clear();
    if (path.Used().empty()) {
        path.failure = "The path is empty!";
        return false;
    }
    ImageTable& table = doc_.Part<ImageTable>();
    int32_t width = 0, height = 0, components = 0;
    bool passThrough = false;
    std::string bytes;
    if (!table.GetImageData(index, width, height, components, passThrough, bytes)) {
        // The fetch gives one failure for both causes; the index range tells them apart.
        path.failure = index < 0 || static_cast<size_t>(index) >= table.images.size()
                           ? "Invalid image index!"
                           : "The image has no bytes!";
        return false;
    }
    // These bytes are written unchanged, so the limit to grey and RGB further down does not apply
    // to them.
    if (passThrough) {
        std::ofstream out;
        // Cleared so that an error left by an earlier call is not reported as this one's.
        errno = 0;
        OpenImgOut(out, path);
        if (out.fail() || out.bad()) {
            if (path.failure.empty())
                path.failure = "Cannot create file: " + path.Used() + " (" + OsReason(errno) + ")";
            return false;
        }
        errno = 0;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing hands the buffered bytes to the system now, so a write error can show while
        // errno still describes it. The value is saved before closing can change it.
        if (!out.fail()) out.flush();
        const bool written = !out.fail() && !out.bad();
        const int error = errno;
        // Closed here, so bytes the system could not store count too.
        out.close();
        if (!written || out.fail()) {
            path.failure = "Write error: " + path.Used() + " (" + OsReason(error) + ")";
            return false;
        }
        return true;
    }
    // From here on the bytes are plain samples bound for a BMP writer, which takes one or three
    // components.
    if (components != 1 && components != 3) {
        path.failure = "Only grey and RGB images can be written to a file!";
        return false;
    }
    if (table.images[static_cast<size_t>(index)].bitsPerComponent == 16) {
        // The BMP writers take 8 bits a sample: keep the high byte of each.
        const std::optional<uint64_t> samples =
            TryMul<uint64_t>(static_cast<uint64_t>(width) * static_cast<uint64_t>(height), components);
        // Each sample takes two bytes: a 10 x 10 RGB image has 300 samples and needs 600 bytes.
        // HighBytes relies on this test.
        if (!samples || bytes.size() / 2 < *samples) {
            path.failure = "The image has fewer bytes than its size needs!";
            return false;
        }
        bytes = HighBytes(bytes, *samples);
    }
    if (table.images[static_cast<size_t>(index)].bitsPerComponent == 1) {
        // One-bit grey rows are widened for the 8-bit BMP writer.
        bytes = BilevelToGrey(bytes, width, height);
        // An empty result is how the widening reports too little data.
        if (bytes.empty()) {
            path.failure = "The image has fewer bytes than its size needs!";
            return false;
        }
    }
    return components == 1 ? WriteBMP8Gray(path, bytes, width, height)
                           : WriteBMP24(path, bytes, width, height);
}

// ---- Text recognition

bool ImageOutput::OCRImageToText(const std::string& imagePath, const std::string& language,
                                 std::string* why) {
    const EnvironmentSettings& env = doc_.Part<DocIdentity>().environment;
    // The recognised text is received in the ocrText member, not returned; the result tells only
    // success or failure.
    return ZorvaOCRImage(env.ocrEnginePath, env.ocrDataDir, imagePath, language, ocrText, why);
}

bool ImageOutput::OCRImageToPDF(const std::string& imagePath, const std::string& outputPdf,
                                const std::string& language, std::string* why) {
    const EnvironmentSettings& env = doc_.Part<DocIdentity>().environment;
    // Here the result goes to outputPdf, and ocrText keeps whatever it held before.
    return ZorvaOCRToPDF(env.ocrEnginePath, env.ocrDataDir, imagePath, outputPdf, language, why);
}

}  // namespace zorva
