#pragma once

// What the flowing-text tests share: a document written to a scratch file,
// and poppler's view of the words and lines on its pages.

#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace flowtest {

// A new document writing to path, with one open page and Helvetica 10.
inline void* NewDocOnPage(const std::string& path, double size = 10) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, path.c_str());
    pdfAppend(pdf);
    pdfSetFontA(pdf, "Helvetica", 0, 0, size);
    return pdf;
}

// Closes the open page, writes the file and frees the document.
inline bool Finish(void* pdf) {
    pdfEndPage(pdf);
    const bool ok = pdfCloseFile(pdf) == -1;
    pdfDeletePDF(pdf);
    return ok;
}

inline std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The words pdftotext reads from the whole file, in reading order.
inline std::vector<std::string> ExtractedWords(const std::string& pdf) {
    const auto r = testsupport::RunTool({"pdftotext", "-enc", "UTF-8", pdf, "-"});
    return Words(r.output);
}

inline std::string ExtractedText(const std::string& pdf, int page = 1) {
    const std::string p = std::to_string(page);
    return testsupport::RunTool({"pdftotext", "-enc", "UTF-8", "-f", p, "-l", p, pdf, "-"}).output;
}

struct Word {
    std::string text;
    double xMin = 0, xMax = 0;
};

struct Line {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
    std::vector<Word> words;
};

inline std::string Unescape(std::string s) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : kEntities)
        for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::strlen(from), to);
    return s;
}

// Lines of one page as pdftotext -bbox-layout groups them (y from the top).
inline std::vector<Line> ExtractedLines(const std::string& pdf, int page = 1) {
    const std::string p = std::to_string(page);
    const auto r = testsupport::RunTool({"pdftotext", "-bbox-layout", "-f", p, "-l", p, pdf, "-"});
    std::vector<Line> lines;
    static const std::regex lineRe(
        R"re(<line xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">)re");
    static const std::regex wordRe(
        R"re(<word xMin="([-0-9.]+)" yMin="[-0-9.]+" xMax="([-0-9.]+)"[^>]*>([^<]*)</word>)re");
    const std::string& out = r.output;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), lineRe); it != std::sregex_iterator(); ++it) {
        Line line{std::strtod((*it)[1].str().c_str(), nullptr),
                  std::strtod((*it)[2].str().c_str(), nullptr),
                  std::strtod((*it)[3].str().c_str(), nullptr),
                  std::strtod((*it)[4].str().c_str(), nullptr),
                  {},
                  {}};
        const size_t from = static_cast<size_t>(it->position() + it->length());
        const size_t to = out.find("</line>", from);
        const std::string body = out.substr(from, to - from);
        for (auto w = std::sregex_iterator(body.begin(), body.end(), wordRe); w != std::sregex_iterator();
             ++w) {
            line.words.push_back({Unescape((*w)[3].str()), std::strtod((*w)[1].str().c_str(), nullptr),
                                  std::strtod((*w)[2].str().c_str(), nullptr)});
            line.text += (line.text.empty() ? "" : " ") + line.words.back().text;
        }
        lines.push_back(line);
    }
    return lines;
}

inline int PageCount(const std::string& pdf) {
    const auto r = testsupport::RunTool({"pdfinfo", pdf});
    static const std::regex pagesRe(R"(Pages:\s+(\d+))");
    std::smatch m;
    return std::regex_search(r.output, m, pagesRe) ? std::stoi(m[1].str()) : -1;
}

}  // namespace flowtest

namespace flowtest {

// Counts red, black and blue pixels in a box of a rendered page.
struct Ink {
    int red = 0, black = 0, blue = 0;
};

inline Ink InkIn(const std::vector<testsupport::Rgb>& px, int width, int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const auto& p = px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            if (p.r > 180 && p.g < 80 && p.b < 80) ++ink.red;
            if (p.r < 80 && p.g < 80 && p.b < 80) ++ink.black;
            if (p.b > 180 && p.r < 80 && p.g < 80) ++ink.blue;
        }
    return ink;
}

}  // namespace flowtest
