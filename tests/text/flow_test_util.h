#pragma once

// What the flowing-text tests share: a document written to a scratch file,
// and poppler's view of the words and lines on its pages.

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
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

struct Line {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
};

// Lines of one page as pdftotext -bbox-layout groups them (y from the top).
inline std::vector<Line> ExtractedLines(const std::string& pdf, int page = 1) {
    const std::string p = std::to_string(page);
    const auto r = testsupport::RunTool({"pdftotext", "-bbox-layout", "-f", p, "-l", p, pdf, "-"});
    std::vector<Line> lines;
    static const std::regex lineRe(
        R"re(<line xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">)re");
    static const std::regex wordRe(R"re(<word [^>]*>([^<]*)</word>)re");
    const std::string& out = r.output;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), lineRe); it != std::sregex_iterator(); ++it) {
        Line line{std::strtod((*it)[1].str().c_str(), nullptr),
                  std::strtod((*it)[2].str().c_str(), nullptr),
                  std::strtod((*it)[3].str().c_str(), nullptr),
                  std::strtod((*it)[4].str().c_str(), nullptr),
                  {}};
        const size_t from = static_cast<size_t>(it->position() + it->length());
        const size_t to = out.find("</line>", from);
        const std::string body = out.substr(from, to - from);
        for (auto w = std::sregex_iterator(body.begin(), body.end(), wordRe); w != std::sregex_iterator();
             ++w)
            line.text += (line.text.empty() ? "" : " ") + (*w)[1].str();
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
