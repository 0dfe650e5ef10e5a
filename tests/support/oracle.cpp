/*
 * Runs command line PDF, SVG and Python tools as child processes and turns what they print or
 * write into values that tests can compare. The tool calls go through RunTool; the render and word
 * functions give the tool a TempDir for its output file and read that file back before the folder
 * is removed. Rendered pages end up as RGB pictures, which Crop and QuarterTurn line up and Psnr,
 * MeanDifference and MeetsFidelity score. Text output is cut into words or table rows, and a
 * mutool trace is parsed into drawing operations whose points are already mapped through their
 * transform. Some helpers record a gtest failure themselves when the tool exits non-zero, while
 * the others report it through a bool, an empty result or a message.
 */
#include "support/oracle.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

extern char** environ;

namespace testsupport {

// The program name is looked up on PATH unless it holds a slash, and no shell is involved, so
// arguments need no quoting. An empty argv, a failed pipe or a failed spawn leaves status at its
// default.
ToolResult RunTool(const std::vector<std::string>& argv) {
    ToolResult result;
    int pipefd[2];
    if (argv.empty() || pipe(pipefd) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and standard error share one pipe, so output also holds the tool's error
    // messages, which the callers put into their failure texts.
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    std::vector<char*> args;
    // posix_spawnp wants an array of char* ended by a null pointer. The pointers lead into the
    // strings of argv, which outlive the call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end before it reads. While any write end is open, read
    // would wait for more data instead of returning 0, and the loop below would never end.
    close(pipefd[1]);
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(pipefd[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
        // The exit status is collected only after the pipe has run dry. Waiting first could
        // deadlock: a tool that fills the pipe stops until somebody reads it.
        int status = 0;
        waitpid(pid, &status, 0);
        // A tool ended by a signal has no exit code and gets -1, so a check for status 0 fails for
        // it too.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(pipefd[0]);
    return result;
}

TempDir::TempDir() {
    // mkdtemp replaces the six X in place with a unique suffix, so the pattern has to be a
    // writable string. If it fails, dir_ stays empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "zorva-test-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) dir_ = made;
}

TempDir::~TempDir() {
    // The error_code overload reports a failed removal without throwing, which matters because an
    // exception leaving a destructor ends the program.
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

// A file that can't be opened reads as an empty string. The render functions rely on this: ReadPpm
// refuses empty bytes, so a tool that wrote no picture gives false.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The exit status alone is not enough: the output must also be free of the word WARNING and
// contain qpdf's closing sentence. The report is filled in before the verdict, so it is there for
// a passing file as well.
bool QpdfCheckClean(const std::string& path, std::string* report) {
    const ToolResult r = RunTool({"qpdf", "--check", path});
    if (report) *report = r.output;
    return r.status == 0 && r.output.find("WARNING") == std::string::npos &&
           r.output.find("No syntax or stream encoding errors found") != std::string::npos;
}

std::string QpdfJsonObject(const std::string& path, const std::string& object) {
    const ToolResult result =
        RunTool({"qpdf", "--json=2", "--json-key=qpdf", "--json-object=" + object, path});
    // EXPECT_EQ records the failure but lets the test go on, so the caller still receives the
    // output, which may then be an error message instead of JSON.
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

bool RenderPage(const std::string& pdf, int page, int dpi, int& width, int& height,
                std::vector<Rgb>& pixels) {
    // The folder lives until the function returns, after the pixels have been copied out of the
    // file.
    TempDir dir;
    const std::string prefix = dir.Path("page");
    const std::string p = std::to_string(page);
    // With -singlefile pdftoppm adds no page number to the name, so the picture is found at prefix
    // plus ".ppm" whatever the page.
    const ToolResult r =
        RunTool({"pdftoppm", "-r", std::to_string(dpi), "-f", p, "-l", p, "-singlefile", pdf, prefix});
    if (r.status != 0) return false;
    const std::string ppm = ReadFile(prefix + ".ppm");
    std::istringstream in(ppm);
    std::string magic;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    // Exactly one blank byte separates the header from the samples. Taking just that byte matters,
    // since a sample may itself have the value of a blank. For the header "P6\n2 1\n255\n" the
    // offset is 11, and two pixels need a file of at least 17 bytes.
    in.get();
    if (magic != "P6" || maxval != 255 || width <= 0 || height <= 0) return false;
    const size_t offset = static_cast<size_t>(in.tellg());
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (ppm.size() < offset + count * 3) return false;
    pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* px = reinterpret_cast<const unsigned char*>(ppm.data()) + offset + i * 3;
        pixels[i] = {px[0], px[1], px[2]};
    }
    return true;
}

// The length of rgb is not checked here. Crop and QuarterTurn index by width and height, so it has
// to be width * height * 3 bytes, row by row from the top.
Picture PictureFromRgb(int width, int height, const std::string& rgb) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb.assign(rgb.begin(), rgb.end());
    return p;
}

// Accepts only binary PPM with 8 bits a sample. The size in out is overwritten while the header is
// parsed, so out is meaningful only when the result is true. Bytes after the last sample are
// ignored.
bool ReadPpm(const std::string& bytes, Picture& out) {
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    in >> magic >> out.width >> out.height >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255 || out.width <= 0 || out.height <= 0) return false;
    const size_t offset = static_cast<size_t>(in.tellg());
    // Here the count is in samples, three to a pixel, while RenderPage counts pixels.
    const size_t count = static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3;
    if (bytes.size() < offset + count) return false;
    out.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                   bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
    return true;
}

bool RenderPagePoppler(const std::string& pdf, int page, int dpi, Picture& out, bool cropBox) {
    TempDir dir;
    const std::string prefix = dir.Path("page");
    const std::string p = std::to_string(page);
    std::vector<std::string> argv = {"pdftoppm", "-r", std::to_string(dpi), "-f", p, "-l", p, "-singlefile"};
    if (cropBox) argv.push_back("-cropbox");
    argv.push_back(pdf);
    argv.push_back(prefix);
    const ToolResult r = RunTool(argv);
    return r.status == 0 && ReadPpm(ReadFile(prefix + ".ppm"), out);
}

bool RenderPageMutool(const std::string& pdf, int page, int dpi, Picture& out, bool noColorManagement) {
    TempDir dir;
    const std::string file = dir.Path("page.ppm");
    // mutool takes the exact output file name, and the page number goes after the PDF, so the
    // optional -N has to be added before both.
    std::vector<std::string> argv = {"mutool", "draw", "-q", "-r", std::to_string(dpi), "-c", "rgb",
                                     "-F",     "pnm",  "-o", file};
    if (noColorManagement) argv.push_back("-N");
    argv.push_back(pdf);
    argv.push_back(std::to_string(page));
    const ToolResult r = RunTool(argv);
    return r.status == 0 && ReadPpm(ReadFile(file), out);
}

bool RenderPagePopplerSized(const std::string& pdf, int page, int width, int height, Picture& out) {
    TempDir dir;
    const std::string prefix = dir.Path("page");
    const std::string p = std::to_string(page);
    // Giving both target sizes fixes the picture in pixels instead of by resolution. The size is
    // checked again after reading, so that a true result can be compared sample by sample with
    // another picture of that size.
    const ToolResult r = RunTool({"pdftoppm", "-scale-to-x", std::to_string(width), "-scale-to-y",
                                  std::to_string(height), "-f", p, "-l", p, "-singlefile", pdf, prefix});
    return r.status == 0 && ReadPpm(ReadFile(prefix + ".ppm"), out) && out.width == width && out.height == height;
}

bool RenderPageMutoolSized(const std::string& pdf, int page, int width, int height, Picture& out,
                           bool noColorManagement) {
    TempDir dir;
    const std::string file = dir.Path("page.ppm");
    // -f stretches to both sizes instead of fitting inside them.
    std::vector<std::string> argv = {"mutool", "draw", "-q", "-w", std::to_string(width), "-h", std::to_string(height),
                                     "-f",     "-c",   "rgb", "-F", "pnm", "-o", file};
    if (noColorManagement) argv.push_back("-N");
    argv.push_back(pdf);
    argv.push_back(std::to_string(page));
    const ToolResult r = RunTool(argv);
    return r.status == 0 && ReadPpm(ReadFile(file), out) && out.width == width && out.height == height;
}

// Works in two steps, SVG to PNG and PNG to PPM, because ReadPpm understands only the latter. The
// text in why names the step that failed and is left alone on success.
bool RenderSvg(const std::string& svg, int width, int height, Picture& out, std::string* why) {
    TempDir dir;
    const std::string png = dir.Path("drawing.png"), ppm = dir.Path("drawing.ppm");
    const ToolResult drawn = RunTool({"rsvg-convert", "-b", "white", "-w", std::to_string(width), "-h",
                                      std::to_string(height), "-f", "png", "-o", png, svg});
    if (drawn.status != 0) {
        if (why) *why = "rsvg-convert: " + drawn.output;
        return false;
    }
    // The PNG carries an alpha channel even on a white background; it is
    // opaque, so dropping it keeps every colour.
    const ToolResult converted =
        RunTool({"/usr/bin/python3", "-c",
                 "import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).convert('RGB').save(sys.argv[2], 'PPM')",
                 png, ppm});
    if (converted.status != 0) {
        if (why) *why = "PNG to PPM: " + converted.output;
        return false;
    }
    if (!ReadPpm(ReadFile(ppm), out) || out.width != width || out.height != height) {
        if (why) *why = "rsvg-convert drew no picture of " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    return true;
}

// Peak signal to noise ratio over all samples, in dB; higher is closer. Pictures of different
// size, or empty ones, score 0. If each sample is off by 10, the mean square error is 100 and the
// result is about 28.1 dB.
double Psnr(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(a.rgb.size());
    // Equal pictures would divide by zero, so they get the cap of 40 directly. Tiny differences
    // hit the same cap: an error of 1 in each sample would be about 48 dB and also returns 40.
    if (mse <= 0) return 40;
    return std::min(40.0, 10 * std::log10(255.0 * 255.0 / mse));
}

double MeanDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(static_cast<int>(a.rgb[i]) - b.rgb[i]);
    return sum / static_cast<double>(a.rgb.size());
}

// The rectangle is clipped to the picture, so the result can be smaller than w by h: with x = -2
// and w = 5 the columns 0 to 2 remain, a width of 3. Without any overlap the result is an empty
// picture, which Psnr scores as 0.
Picture Crop(const Picture& p, int x, int y, int w, int h) {
    Picture out;
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(p.width, x + w), y1 = std::min(p.height, y + h);
    if (x0 >= x1 || y0 >= y1) return out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.rgb.reserve(static_cast<size_t>(out.width) * out.height * 3);
    for (int row = y0; row < y1; ++row) {
        const auto first = p.rgb.begin() + (static_cast<std::ptrdiff_t>(row) * p.width + x0) * 3;
        out.rgb.insert(out.rgb.end(), first, first + static_cast<std::ptrdiff_t>(out.width) * 3);
    }
    return out;
}

Picture QuarterTurn(const Picture& p, int quarterTurns) {
    // In C++ the remainder of a negative number is negative or zero, so 4 is added before the
    // second remainder. One turn back, -1, becomes 3.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0) return p;
    Picture out;
    // One or three turns swap width and height; a half turn keeps them.
    out.width = turns == 2 ? p.width : p.height;
    out.height = turns == 2 ? p.height : p.width;
    out.rgb.resize(p.rgb.size());
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            int nx, ny;
            if (turns == 1) {
                // A clockwise turn: the old top row becomes the right column. In a picture 3 wide
                // and 2 high, the pixel at (0, 0) goes to (1, 0) in the new one, which is 2 wide.
                nx = p.height - 1 - y;
                ny = x;
            } else if (turns == 2) {
                nx = p.width - 1 - x;
                ny = p.height - 1 - y;
            } else {
                // Three clockwise turns are one counterclockwise turn, so the top left pixel goes
                // to the bottom left.
                nx = y;
                ny = p.width - 1 - x;
            }
            const size_t from = (static_cast<size_t>(y) * p.width + x) * 3;
            // The target index uses the new width, which differs from p.width when the picture
            // lies on its side.
            const size_t to = (static_cast<size_t>(ny) * out.width + nx) * 3;
            std::copy(p.rgb.begin() + from, p.rgb.begin() + from + 3, out.rgb.begin() + to);
        }
    return out;
}

// The bar is how well the two reference renderers agree with each other. Ours may be at most 2 dB
// worse than that, and never below 20 dB. If they agree at 30 dB, 28.5 passes; if they agree at 21
// dB, 19.5 is within 2 dB but fails the floor. Because of the cap in Psnr, the bar is never above
// 38 dB.
bool MeetsFidelity(const Picture& ours, const Picture& mutool, const Picture& poppler, std::string* why) {
    const double ref = Psnr(mutool, poppler);
    const double got = Psnr(ours, mutool);
    const bool ok = got >= ref - 2 && got >= 20;
    if (why != nullptr) {
        *why = "PSNR(ours, mutool) " + std::to_string(got) + " dB, PSNR(mutool, pdftoppm) " +
               std::to_string(ref) + " dB";
    }
    return ok;
}

namespace {

std::string TrimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

// Reads the table by column position, since font names and types may contain blanks. The second
// line consists of dashes under the headings, and each run of dashes marks where a column starts.
// Output without such a line, such as an error message, gives no rows.
std::vector<FontRow> PdfFonts(const std::string& path) {
    std::vector<FontRow> rows;
    std::vector<std::string> lines;
    std::istringstream in(RunTool({"pdffonts", path}).output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() < 2) return rows;
    std::vector<size_t> starts{0};
    for (size_t i = 1; i < lines[1].size(); ++i)
        if (lines[1][i - 1] == ' ' && lines[1][i] == '-') starts.push_back(i);
    if (starts.size() < 6) return rows;
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // Shorter lines are skipped, which keeps the substr calls below in range: the last start
        // they use is starts[5].
        if (l.size() < starts[5]) continue;
        auto col = [&](size_t k) { return TrimmedRight(l.substr(starts[k], starts[k + 1] - starts[k])); };
        // The last field joins three yes/no columns, as in "yes yes no". The third is cut to 3
        // characters, enough for "yes", so that the object number after it stays out.
        rows.push_back(
            {col(0), col(1), col(2), col(3) + " " + col(4) + " " + TrimmedRight(l.substr(starts[5], 3))});
    }
    return rows;
}

// Matches the tag that PDF puts before the name of a subset font: six capital letters and a plus
// sign. At least one character must follow, so "ABCDEF+X" passes and "ABCDEF+" does not.
bool IsSubsetName(const std::string& name) {
    if (name.size() < 8 || name[6] != '+') return false;
    for (int i = 0; i < 6; ++i)
        if (name[i] < 'A' || name[i] > 'Z') return false;
    return true;
}

// Runs of blanks become one space and those at either end vanish: " a \n b " gives "a b".
std::string SqueezeBlanks(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Folds blanks as SqueezeBlanks does, but a run at the start or end survives as one space: "a\n
// b\n" gives "a b ". Expected strings have to allow for that.
std::string MutoolShowCompact(const std::string& path, const std::string& what) {
    const ToolResult result = RunTool({"mutool", "show", path, what});
    EXPECT_EQ(result.status, 0) << result.output;
    std::string out;
    bool blank = false;
    for (char c : result.output) {
        const bool isBlank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (isBlank && !blank) out += ' ';
        if (!isBlank) out += c;
        blank = isBlank;
    }
    return out;
}

// Only text ended by a newline counts as a line, so "a\nb" gives just "a". Empty lines in between
// are kept.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string RunPython(const char* script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    const ToolResult r = RunTool(argv);
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

// Gets pdfimages to describe the thumbnail by making it an ordinary image of the page. Page 1 is
// replaced, in a copy, by one that draws the thumbnail object, and the images of that copy are
// listed. On failure the returned text is the reason, so a test that compares it shows what went
// wrong.
std::string ListPageOneThumbnail(const std::string& path, const std::string& folder) {
    const ToolResult page = RunTool({"mutool", "show", "-g", path, "pages/1"});
    std::smatch num, parent, thumb;
    if (!std::regex_search(page.output, num, std::regex("^(\\d+) 0 obj")) ||
        !std::regex_search(page.output, parent, std::regex("/Parent (\\d+) 0 R")) ||
        !std::regex_search(page.output, thumb, std::regex("/Thumb (\\d+) 0 R")))
        return "mutool show found no page 1 with a /Thumb: " + page.output;
    // The update replaces the whole page dictionary, so /Parent is copied from the original to
    // keep the page in its tree. The new content stream is object 99999, a number the tested file
    // must not use itself.
    const std::string json =
        "{\"qpdf\": [{\"jsonversion\": 2, \"pushedinheritedpageresources\": false, "
        "\"calledgetallpages\": false, \"maxobjectid\": 1}, {\"obj:" +
        num[1].str() + " 0 R\": {\"value\": {\"/Type\": \"/Page\", \"/Parent\": \"" + parent[1].str() +
        " 0 R\", \"/MediaBox\": [0, 0, 600, 300], \"/Resources\": {\"/XObject\": {\"/Th\": \"" +
        thumb[1].str() +
        " 0 R\"}}, \"/Contents\": \"99999 0 R\"}}, \"obj:99999 0 R\": {\"stream\": {\"dict\": {}, " +
        "\"data\": \"cSAxMDYgMCAwIDUzIDAgMCBjbSAvVGggRG8gUQo=\"}}}]}";  // q 106 0 0 53 0 0 cm /Th Do Q
    const std::string jsonPath = folder + "/draw.json", drawnPath = folder + "/drawn.pdf";
    {
        // The surrounding block destroys the stream at its end, so the JSON is flushed and closed
        // before qpdf opens it.
        std::ofstream out(jsonPath, std::ios::binary);
        out << json;
        if (!out) return "could not write " + jsonPath;
    }
    const ToolResult drawn = RunTool({"qpdf", path, "--update-from-json=" + jsonPath, drawnPath});
    if (drawn.status != 0) return "qpdf --update-from-json failed: " + drawn.output;
    const ToolResult list = RunTool({"pdfimages", "-list", drawnPath});
    if (list.status != 0) return "pdfimages -list failed: " + list.output;
    return list.output;
}

// Splits at ASCII blanks only. The bytes of a multi-byte UTF-8 character are all 0x80 or above, so
// no character is cut apart, and a no-break space stays inside its word.
std::vector<std::string> WordsOf(const std::string& utf8) {
    std::vector<std::string> words;
    std::string word;
    for (char ch : utf8) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v') {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before it collects
            // the next word.
            word.clear();
        } else {
            word += ch;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

namespace {

// Runs a tool that writes text to outPath and reads the words it wrote.
std::vector<std::string> ToolText(const std::vector<std::string>& argv, const std::string& outPath,
                                  bool* ok) {
    const ToolResult r = RunTool(argv);
    if (ok) *ok = r.status == 0;
    // A failed tool gives no words even if it wrote part of its output; ok tells this apart from
    // pages without text.
    return r.status == 0 ? WordsOf(ReadFile(outPath)) : std::vector<std::string>();
}

}  // namespace

std::vector<std::string> PdftotextRawWords(const std::string& pdf, int first, int last, bool* ok) {
    TempDir dir;
    const std::string out = dir.Path("text.txt");
    // A few files of the corpus keep pdftotext busy for many minutes; past
    // a minute it counts as not reading the file.
    std::vector<std::string> argv = {"timeout", "60", "pdftotext",          "-q", "-raw", "-enc",
                                     "UTF-8",   "-f", std::to_string(first)};
    // A last page of 0 or less leaves out -l, and pdftotext then reads to the end of the document.
    if (last > 0) argv.insert(argv.end(), {"-l", std::to_string(last)});
    argv.insert(argv.end(), {pdf, out});
    std::vector<std::string> words = ToolText(argv, out, ok);
    // pdftotext wraps right-to-left words in invisible embedding marks
    // (U+202A to U+202E, U+2066 to U+2069, U+200E, U+200F): not letters of
    // the word.
    for (std::string& w : words) {
        std::string kept;
        for (size_t i = 0; i < w.size(); ++i) {
            const auto b = [&](size_t k) { return static_cast<unsigned char>(w[k]); };
            // Each of these marks is three bytes in UTF-8, all starting with 0xE2: U+202B, for
            // example, is E2 80 AB. The size test comes first so that b is not asked for bytes
            // past the end of the word.
            if (i + 2 < w.size() && b(i) == 0xE2 &&
                ((b(i + 1) == 0x80 &&
                  ((b(i + 2) >= 0xAA && b(i + 2) <= 0xAE) || b(i + 2) == 0x8E || b(i + 2) == 0x8F)) ||
                 (b(i + 1) == 0x81 && b(i + 2) >= 0xA6 && b(i + 2) <= 0xA9))) {
                // Together with the loop's own step this passes all three bytes.
                i += 2;
                continue;
            }
            kept += w[i];
        }
        w = std::move(kept);
    }
    // A word made only of marks is empty by now and would otherwise count in the comparison.
    std::erase(words, std::string());
    return words;
}

std::vector<std::string> MutoolTextWords(const std::string& pdf, int first, int last, bool* ok) {
    TempDir dir;
    const std::string out = dir.Path("text.txt");
    // mutool reads N as the last page, so first = 3 and last = 0 give "3-N".
    const std::string range =
        std::to_string(first) + "-" + (last > 0 ? std::to_string(last) : std::string("N"));
    return ToolText({"timeout", "60", "mutool", "draw", "-q", "-F", "txt", "-o", out, pdf, range}, out, ok);
}

// Compares the words without regard to order, but with their number. Each match uses up one copy
// from a, so "the the cat" against "the cat cat" has 2 words in common, with 3 as the larger
// count.
WordAgreement BagOfWordsAgreement(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::map<std::string, long> counts;
    for (const std::string& w : a) ++counts[w];
    WordAgreement result;
    for (const std::string& w : b) {
        auto it = counts.find(w);
        if (it != counts.end() && it->second > 0) {
            --it->second;
            ++result.common;
        }
    }
    result.larger = std::max(a.size(), b.size());
    return result;
}

// Returns the words in the order of the tool's output, each with its box. A failure or timeout
// looks the same to the caller as a page without words.
std::vector<BBoxWord> PdftotextBBoxWords(const std::string& pdf, int page) {
    TempDir dir;
    const std::string out = dir.Path("words.html");
    std::vector<BBoxWord> words;
    // Some files keep pdftotext busy for minutes: twenty seconds, then no words.
    const ToolResult r = RunTool({"timeout", "20", "pdftotext", "-q", "-bbox", "-f", std::to_string(page), "-l",
                                  std::to_string(page), pdf, out});
    if (r.status != 0) return words;
    const std::string html = ReadFile(out);
    static const std::regex word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
        BBoxWord w;
        w.xMin = std::stod((*it)[1]);
        w.yMin = std::stod((*it)[2]);
        w.xMax = std::stod((*it)[3]);
        w.yMax = std::stod((*it)[4]);
        w.text = (*it)[5];
        words.push_back(std::move(w));
    }
    return words;
}

}  // namespace testsupport

namespace testsupport {

namespace {

// Turns the five XML entities and numeric references into UTF-8. An ampersand with no semicolon
// after it, or with an unknown name, is kept as it stands: "&#x41;&foo;" gives "A&foo;".
std::string XmlUnescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const size_t semi = s.find(';', i);
        if (semi == std::string::npos) {
            out += s[i];
            continue;
        }
        const std::string name = s.substr(i + 1, semi - i - 1);
        uint32_t cp = 0;
        if (name == "lt")
            cp = '<';
        else if (name == "gt")
            cp = '>';
        else if (name == "amp")
            cp = '&';
        else if (name == "quot")
            cp = '"';
        else if (name == "apos")
            cp = '\'';
        else if (name.size() > 2 && name[0] == '#' && (name[1] == 'x' || name[1] == 'X'))
            cp = static_cast<uint32_t>(std::strtoul(name.c_str() + 2, nullptr, 16));
        else if (name.size() > 1 && name[0] == '#')
            cp = static_cast<uint32_t>(std::strtoul(name.c_str() + 1, nullptr, 10));
        else {
            out += s[i];
            continue;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // Two bytes hold 5 and 6 bits. For U+00E9 they are C3 and A9; the longer forms below
            // add further groups of 6 bits in the same way.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        // Continues after the semicolon. The paths that keep the ampersand don't get here, so the
        // text after it is read as usual.
        i = semi;
    }
    return out;
}

// The tag name and attributes of one trace line ("<name a="1" .../>").
bool ParseTag(const std::string& line, std::string& name, std::map<std::string, std::string>& attrs,
              bool& closing) {
    // Anything before the bracket, such as indentation, is ignored. A line like "<?xml ...?>" has
    // no letter where the name should start, so the name is empty and the result false. For
    // "</span>" the name is "span" and closing is true.
    const size_t open = line.find('<');
    if (open == std::string::npos) return false;
    size_t i = open + 1;
    closing = i < line.size() && line[i] == '/';
    if (closing) ++i;
    size_t end = i;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
        ++end;
    name = line.substr(i, end - i);
    attrs.clear();
    static const std::regex attr(R"re(([A-Za-z_0-9]+)="([^"]*)")re");
    for (auto it = std::sregex_iterator(line.begin() + static_cast<std::ptrdiff_t>(end), line.end(), attr);
         it != std::sregex_iterator(); ++it)
        attrs[(*it)[1].str()] = XmlUnescape((*it)[2].str());
    return !name.empty();
}

// Blanks and commas both separate numbers, and empty pieces are dropped, so "1 0,0 1" gives four
// values. A piece that is not a number becomes 0.
std::vector<double> NumbersOf(const std::string& text) {
    std::vector<double> out;
    std::string item;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        std::stringstream pieces(word);
        while (std::getline(pieces, item, ','))
            if (!item.empty()) out.push_back(std::strtod(item.c_str(), nullptr));
    }
    return out;
}

double AttrNumber(const std::map<std::string, std::string>& attrs, const char* key) {
    const auto it = attrs.find(key);
    return it == attrs.end() ? 0 : std::strtod(it->second.c_str(), nullptr);
}

}  // namespace

std::string TraceSpan::Text() const {
    std::string text;
    for (const Glyph& g : glyphs) text += g.unicode;
    return text;
}

std::vector<double> TraceOp::Numbers(const std::string& attr) const {
    const auto it = attrs.find(attr);
    return it == attrs.end() ? std::vector<double>{} : NumbersOf(it->second);
}

// The square root of the determinant's size is the mean scale of the transform: scaling by 2
// across and 8 down gives 4. Rotation and mirroring don't change it.
double TraceOp::Scale() const {
    return std::sqrt(std::fabs(transform[0] * transform[3] - transform[1] * transform[2]));
}

// The six numbers are in PDF order a b c d e f, so x' = a*x + c*y + e and y' = b*x + d*y + f. With
// 2 0 0 -2 10 100 the point (3, 4) maps to (16, 92).
TracePoint TraceOp::Map(double x, double y) const {
    return {transform[0] * x + transform[2] * y + transform[4],
            transform[1] * x + transform[3] * y + transform[5]};
}

// Walks the trace line by line in one of two states. With no operation open, a tag starts a new
// one; while one is open, tags are its path segments, spans and glyphs until its closing tag.
// Child tags of other kinds are skipped.
std::vector<TraceOp> MutoolTrace(const std::string& pdf, int page, bool* ok) {
    const ToolResult r = RunTool({"mutool", "trace", pdf, std::to_string(page)});
    if (ok) *ok = r.status == 0;
    std::vector<TraceOp> ops;
    // Points into ops, where push_back could move the elements. That is sound because nothing is
    // added to ops while an operation is open.
    TraceOp* open = nullptr;
    std::string name;
    std::map<std::string, std::string> attrs;
    bool closing = false;
    for (const std::string& line : SplitLines(r.output)) {
        if (!ParseTag(line, name, attrs, closing)) continue;
        if (closing) {
            // Closing tags of inner elements, such as a span, don't match the kind and leave the
            // operation open.
            if (open && name == open->kind) open = nullptr;
            continue;
        }
        if (open) {
            TraceSegment seg;
            if (name == "moveto" || name == "lineto") {
                seg.op = name == "moveto" ? 'm' : 'l';
                seg.points.push_back(open->Map(AttrNumber(attrs, "x"), AttrNumber(attrs, "y")));
                open->path.push_back(seg);
            } else if (name == "curveto") {
                seg.op = 'c';
                static const char* const keys[3][2] = {{"x1", "y1"}, {"x2", "y2"}, {"x3", "y3"}};
                for (const auto& k : keys)
                    seg.points.push_back(open->Map(AttrNumber(attrs, k[0]), AttrNumber(attrs, k[1])));
                open->path.push_back(seg);
            } else if (name == "closepath") {
                seg.op = 'h';
                open->path.push_back(seg);
            } else if (name == "span") {
                TraceSpan span;
                span.font = attrs["font"];
                const std::vector<double> trm = NumbersOf(attrs["trm"]);
                // Only the linear part of the transform is applied, because the position of the
                // text is carried by the glyphs, which go through Map. A trm of 12 0 0 12 under 1
                // 0 0 -1 becomes 12 0 0 -12.
                if (trm.size() >= 4) {
                    const double* m = open->transform;
                    span.trm[0] = trm[0] * m[0] + trm[1] * m[2];
                    span.trm[1] = trm[0] * m[1] + trm[1] * m[3];
                    span.trm[2] = trm[2] * m[0] + trm[3] * m[2];
                    span.trm[3] = trm[2] * m[1] + trm[3] * m[3];
                }
                open->spans.push_back(span);
            } else if (name == "g" && !open->spans.empty()) {
                // A glyph belongs to the span opened last; one that comes before any span is
                // ignored.
                open->spans.back().glyphs.push_back(
                    {attrs["unicode"], open->Map(AttrNumber(attrs, "x"), AttrNumber(attrs, "y"))});
            }
            continue;
        }
        // These tags wrap or precede the operations. Opened as an operation, the page would
        // swallow all that is drawn on it as unknown children.
        if (name == "document" || name == "page" || name == "group" || name == "set_default_colorspaces")
            continue;
        TraceOp op;
        op.kind = name;
        op.attrs = attrs;
        const std::vector<double> m = NumbersOf(attrs["transform"]);
        // Without exactly six numbers the operation keeps the default transform of TraceOp.
        if (m.size() == 6) std::copy(m.begin(), m.end(), op.transform);
        ops.push_back(op);
        // A tag that closes itself has no children and no closing tag, so leaving it open would
        // swallow the operations after it.
        const bool selfClosed = line.find("/>") != std::string::npos;
        if (!selfClosed) open = &ops.back();
    }
    return ops;
}

}  // namespace testsupport
