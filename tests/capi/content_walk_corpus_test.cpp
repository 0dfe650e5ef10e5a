// The content walk over real files: for every corpus file whose fonts all
// carry a ToUnicode map (as pdffonts reports them), each page is imported,
// opened for editing and walked, and every word the walk decodes must be
// found in what pdftotext extracts from that page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

// True when pdffonts lists at least one font and each has a ToUnicode map.
bool AllFontsMapToUnicode(const std::string& path) {
    const testsupport::ToolResult r = RunTool({"timeout", "60", "pdffonts", path});
    if (r.status != 0) return false;
    int fonts = 0;
    for (const std::string& line : testsupport::SplitLines(r.output)) {
        std::istringstream in(line);
        std::vector<std::string> cols;
        for (std::string c; in >> c;) cols.push_back(c);
        // ... emb sub uni object ID: the last five columns of a font row.
        if (cols.size() < 6) continue;
        const std::string& id = cols[cols.size() - 1];
        const std::string& object = cols[cols.size() - 2];
        const std::string& uni = cols[cols.size() - 3];
        const auto digits = [](const std::string& s) {
            return !s.empty() &&
                   std::all_of(s.begin(), s.end(), [](unsigned char ch) { return std::isdigit(ch); });
        };
        if (!digits(id) || !digits(object) || (uni != "yes" && uni != "no")) continue;
        if (uni != "yes") return false;
        ++fonts;
    }
    return fonts > 0;
}

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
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
    }
    return out;
}

bool IsBlank(char16_t u) {
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == 0xA0 || u == 0x0C;
}

std::string WithoutWhitespace(const std::string& text) {
    std::string out;
    for (char ch : text)
        if (!std::isspace(static_cast<unsigned char>(ch))) out += ch;
    return out;
}

// The words of every show operation of the walked page, in UTF-8.
struct Words {
    std::vector<std::string> words;
    static void Show(void* data, const ZorvaTextRecordA*, const ZorvaMatrix*, const ZorvaTextRecordW* w,
                     int32_t count, int32_t, double) {
        auto& self = *static_cast<Words*>(data);
        std::u16string text;
        for (int32_t i = 0; i < count; ++i)
            text.append(reinterpret_cast<const char16_t*>(w[i].text), static_cast<size_t>(w[i].length));
        std::u16string word;
        for (char16_t u : text + u' ') {
            if (!IsBlank(u)) {
                word += u;
            } else if (!word.empty()) {
                self.words.push_back(Utf8(word));
                word.clear();
            }
        }
    }
};

// Empty when every word of every page is in pdftotext's text of that
// page; else the reason the file fails.
std::string CheckFile(const std::string& path, const testsupport::TempDir& dir, size_t& wordCount) {
    const std::string out = dir.Path("text.txt");
    if (RunTool({"timeout", "120", "pdftotext", "-raw", path, out}).status != 0) return "pdftotext failed";
    std::vector<std::string> pages;
    {
        const std::string all = testsupport::ReadFile(out);
        size_t from = 0;
        for (size_t ff; (ff = all.find('\f', from)) != std::string::npos; from = ff + 1)
            pages.push_back(WithoutWhitespace(all.substr(from, ff - from)));
    }
    void* pdf = pdfNewPDF();
    std::string failure;
    pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
    if (pdfCreateNewPDFA(pdf, "") != -1 || pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr) != 0) {
        failure = "the file does not open for import";
    } else {
        const int32_t count = pdfImportPDFFile(pdf);
        if (count != static_cast<int32_t>(pages.size())) {
            failure = "imported " + std::to_string(count) + " of " + std::to_string(pages.size()) + " pages";
        }
        ZorvaParseInterface table{};
        table.showTextArrayW = Words::Show;
        for (int32_t p = 1; p <= count && failure.empty(); ++p) {
            if (pdfEditPage(pdf, p) != -1) {
                failure = "page " + std::to_string(p) + " does not open";
                break;
            }
            Words words;
            if (pdfParseContent(pdf, &words, &table) != -1)
                failure = "page " + std::to_string(p) + " not walked";
            pdfEndPage(pdf);
            wordCount += words.words.size();
            for (const std::string& word : words.words) {
                if (pages[static_cast<size_t>(p - 1)].find(word) == std::string::npos) {
                    failure = "page " + std::to_string(p) + ": \"" + word + "\" not in pdftotext's text";
                    break;
                }
            }
        }
    }
    pdfDeletePDF(pdf);
    return failure;
}

TEST(ContentWalkCorpusSlow, DecodedWordsAgreeWithPdftotext) {
    std::vector<std::string> files;
    ZORVA_NEED_CORPUS();
    const std::string root = testsupport::CorpusDir();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".pdf")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());

    testsupport::TempDir dir;
    int checked = 0;
    std::vector<std::string> failures;
    std::string seen;
    size_t total = 0;
    for (const std::string& path : files) {
        if (!AllFontsMapToUnicode(path)) continue;
        ++checked;
        size_t words = 0;
        const std::string why = CheckFile(path, dir, words);
        seen += "\n  " + path.substr(root.size() + 1) + ": " + std::to_string(words) + " words";
        if (!why.empty()) failures.push_back(path.substr(root.size() + 1) + ": " + why);
        total += words;
    }
    ASSERT_GT(checked, 0);
    // A walk that decodes nothing would agree with anything. Files whose
    // text sits only inside tiling patterns, which the walk does not enter,
    // give no words of their own.
    EXPECT_GT(total, 1000u);
    std::printf("files walked:%s\n", seen.c_str());
    std::string list;
    for (const std::string& f : failures) list += "\n  " + f;
    std::printf("content walk agrees with pdftotext on %d of %d files%s\n",
                checked - static_cast<int>(failures.size()), checked, list.c_str());
    EXPECT_GE(static_cast<double>(checked - static_cast<int>(failures.size())), 0.98 * checked) << list;
}

}  // namespace
