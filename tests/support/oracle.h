#pragma once

// Independent tools that judge what the engine writes, and scratch files.

#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct ToolResult {
    int status = -1;     // exit status, -1 when the tool could not run
    std::string output;  // standard output and standard error together
};

// Runs argv[0] with the arguments, no shell involved.
ToolResult RunTool(const std::vector<std::string>& argv);
// The lines of text, each without its line feed; a last line without one is dropped.
std::vector<std::string> SplitLines(const std::string& text);
// Output of /usr/bin/python3 -c script args...; a failing script fails the test.
std::string RunPython(const char* script, const std::vector<std::string>& args);

// A fresh directory for one test, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Text with every run of blanks and line breaks reduced to one blank, and
// none at either end: extracted words compared whatever the layout.
std::string SqueezeBlanks(const std::string& text);

// Words of UTF-8 text: the pieces between runs of ASCII whitespace (blanks,
// tabs, line breaks, form feeds), so that layouts compare word by word.
std::vector<std::string> WordsOf(const std::string& utf8);
// The words `pdftotext -raw -enc UTF-8` reads from pages first..last
// (1-based; last 0 runs to the end). ok (when given) tells whether
// pdftotext read the file without an error within a minute.
std::vector<std::string> PdftotextRawWords(const std::string& pdf, int first, int last, bool* ok = nullptr);
// The words of `mutool draw -F txt` over the same pages: the second opinion
// where pdftotext and the engine disagree.
std::vector<std::string> MutoolTextWords(const std::string& pdf, int first, int last, bool* ok = nullptr);
// Bag-of-words agreement of two word lists: the size of their multiset
// intersection and the larger of the two counts; summed over files with +=.
struct WordAgreement {
    size_t common = 0;
    size_t larger = 0;
    // common / larger; 1 when both lists are empty.
    double Ratio() const { return larger ? static_cast<double>(common) / static_cast<double>(larger) : 1.0; }
    WordAgreement& operator+=(const WordAgreement& o) {
        common += o.common;
        larger += o.larger;
        return *this;
    }
};
WordAgreement BagOfWordsAgreement(const std::vector<std::string>& a, const std::vector<std::string>& b);
// One word of `pdftotext -bbox` on a page: its text and box, y downward
// from the top of the page as pdftotext writes it. None when pdftotext
// fails or does not answer within twenty seconds.
struct BBoxWord {
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
std::vector<BBoxWord> PdftotextBBoxWords(const std::string& pdf, int page);

// `mutool show path what` with every run of blanks and line breaks reduced
// to one blank; a test failure when mutool does not answer.
std::string MutoolShowCompact(const std::string& path, const std::string& what);

// qpdf --check: true when it reports no error and no warning.
bool QpdfCheckClean(const std::string& path, std::string* report = nullptr);
// qpdf's JSON of one object ("trailer" or an object number); a test failure
// when qpdf does not answer.
std::string QpdfJsonObject(const std::string& path, const std::string& object);

// A pixel of a page rendered by pdftoppm at the given resolution.
struct Rgb {
    int r = -1, g = -1, b = -1;
};
// Renders one page (1-based) to PPM and returns its pixels, row by row.
bool RenderPage(const std::string& pdf, int page, int dpi, int& width, int& height, std::vector<Rgb>& pixels);

// An RGB picture, 3 bytes per pixel, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};
// A picture from packed RGB bytes (width * height * 3 of them).
Picture PictureFromRgb(int width, int height, const std::string& rgb);
// Reads a binary PPM (P6, maxval 255).
bool ReadPpm(const std::string& bytes, Picture& out);
// One page (1-based) rendered by pdftoppm at the given resolution: its
// media box, or with cropBox its crop box, which mutool draws.
bool RenderPagePoppler(const std::string& pdf, int page, int dpi, Picture& out, bool cropBox = false);
// One page rendered by mutool draw; noColorManagement adds -N, as pages of
// device colours are judged.
bool RenderPageMutool(const std::string& pdf, int page, int dpi, Picture& out, bool noColorManagement = true);
// The same page drawn at exactly width x height pixels, whatever its size
// and aspect: pictures of one drawing from several sources then line up
// pixel for pixel.
bool RenderPagePopplerSized(const std::string& pdf, int page, int width, int height, Picture& out);
bool RenderPageMutoolSized(const std::string& pdf, int page, int width, int height, Picture& out,
                           bool noColorManagement = true);
// An SVG file drawn by rsvg-convert on white at exactly width x height
// pixels (rsvg-convert -b white -w width -h height). why (when given)
// receives the tool's words on failure.
bool RenderSvg(const std::string& svg, int width, int height, Picture& out, std::string* why = nullptr);
// Peak signal-to-noise ratio over all channels in dB, capped at 40 (also
// for identical pictures); 0 when the sizes differ.
double Psnr(const Picture& a, const Picture& b);
// Mean absolute difference per channel value; a large number when the
// sizes differ.
double MeanDifference(const Picture& a, const Picture& b);
// The pixels x..x+w-1, y..y+h-1 (rows from the top), cut to the picture.
Picture Crop(const Picture& p, int x, int y, int w, int h);
// The picture turned by quarterTurns * 90 degrees clockwise.
Picture QuarterTurn(const Picture& p, int quarterTurns);
// The fidelity rule of rendering tests: PSNR(ours, mutool) at least
// PSNR(mutool, pdftoppm) - 2 dB and at least 20 dB. Explains a failure in why.
bool MeetsFidelity(const Picture& ours, const Picture& mutool, const Picture& poppler,
                   std::string* why = nullptr);

// One font as pdffonts lists it; flags holds its emb, sub and uni columns
// joined by single spaces ("yes yes yes").
struct FontRow {
    std::string name, type, encoding, flags;
};
// The rows of pdffonts for a file, cut at the columns its dashed rule marks.
std::vector<FontRow> PdfFonts(const std::string& path);
// A subset font's name: six capital letters and a plus before the font's own.
bool IsSubsetName(const std::string& name);

// pdfimages lists only the images page content draws: a copy of the file at
// `path` whose 600 x 300 page 1 draws its 106 x 53 /Thumb, written into
// `folder`, then listed. The listing, or a line that says which step failed.
std::string ListPageOneThumbnail(const std::string& path, const std::string& folder);

// One operation of `mutool trace` on a page, its points already mapped by
// the operation's transform into page space: points, y downward from the
// top of the page, as the trace's own device space.
struct TracePoint {
    double x = 0, y = 0;
};
struct TraceSegment {
    char op = 'm';                   // m moveto, l lineto, c curveto, h closepath
    std::vector<TracePoint> points;  // 1 for m and l, 3 for c, none for h
};
struct TraceSpan {
    std::string font;
    double trm[4] = {1, 0, 0, 1};  // glyph size matrix, mapped by the transform's linear part
    struct Glyph {
        std::string unicode;
        TracePoint origin;
    };
    std::vector<Glyph> glyphs;
    std::string Text() const;
};
struct TraceOp {
    std::string kind;  // fill_path, stroke_path, clip_path, fill_image, fill_text, pop_clip, ...
    std::map<std::string, std::string> attrs;
    double transform[6] = {1, 0, 0, 1, 0, 0};
    std::vector<TraceSegment> path;
    std::vector<TraceSpan> spans;
    // The attribute as numbers (blanks or commas between them); empty when absent.
    std::vector<double> Numbers(const std::string& attr) const;
    // The length scale of the transform, sqrt |det|: line widths and dashes
    // of the trace times this are page lengths.
    double Scale() const;
    // The transform applied to a point of the operation's own space.
    TracePoint Map(double x, double y) const;
};
// The operations of one page (1-based); ok (when given) tells whether
// mutool answered.
std::vector<TraceOp> MutoolTrace(const std::string& pdf, int page, bool* ok = nullptr);

}  // namespace testsupport
