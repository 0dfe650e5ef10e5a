// Names and fields of the W exports keep every character: what a W setter
// takes, its W getter gives back unit for unit (surrogate pairs included),
// and the written file holds it as a text string an independent reader
// decodes to the same characters.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/embedded_files.h"
#include "document/field_descriptors.h"
#include "foundation/unicode_text.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunTool;
using testsupport::TempDir;

struct Name {
    const char* what;
    std::u16string text;
    std::u8string utf8;
};

// U+2F2F and U+5C5C hold the bytes of '/' and '\' in each of their units.
const std::vector<Name> kNames = {
    {"Cyrillic", u"Отчёт", u8"Отчёт"},
    {"Japanese", u"日本語", u8"日本語"},
    {"outside the BMP", u"\U0001F600", u8"\U0001F600"},
    {"units holding separator bytes", u"\u2F2F\u5C5C", u8"\u2F2F\u5C5C"},
};

std::string Bytes(const std::u8string& s) { return std::string(s.begin(), s.end()); }
const uint16_t* W(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }
std::u16string U16(const uint16_t* s) {
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string(u"<null>");
}
std::u16string U16(const void* s) { return U16(static_cast<const uint16_t*>(s)); }
bool InBmp(const std::u16string& s) {
    for (char16_t u : s)
        if (u >= 0xD800 && u <= 0xDFFF) return false;
    return true;
}
std::u16string Ascii16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Every object of the file as qpdf's JSON; a text string it decodes shows
// as "u:" and its characters in UTF-8.
std::string QpdfJson(const std::string& path) {
    const testsupport::ToolResult r = RunTool({"qpdf", "--json=2", "--json-key=qpdf", path});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

bool HasText(const std::string& json, const std::string& utf8) {
    return json.find("\"u:" + utf8 + "\"") != std::string::npos;
}

// A new document writing to path, with its first page open.
void* NewDoc(const std::string& path) {
    void* pdf = pdfNewPDF();
    EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    EXPECT_EQ(pdfAppend(pdf), -1);
    return pdf;
}

void CloseAndCheck(void* pdf, const std::string& path) {
    pdfEndPage(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

TEST(Utf16Names, ViewportNamesAndMeasureUnits) {
    for (const Name& n : kNames) {
        SCOPED_TRACE(n.what);
        TempDir dir;
        const std::string path = dir.Path("vp.pdf");
        void* pdf = NewDoc(path);
        ASSERT_EQ(pdfCreateViewportW(pdf, W(n.text), 0, 0, 100, 100), 1);
        ASSERT_EQ(pdfCreateRectilinearMeasureW(pdf, 1, W(n.text), W(n.text), W(n.text), 2), 1);
        TViewportInfo vp;
        ASSERT_EQ(pdfGetViewport(pdf, 1, 0, &vp), -1);
        EXPECT_EQ(U16(vp.nameW), n.text);
        ASSERT_NE(vp.measure, nullptr);
        TMeasureInfo m;
        ASSERT_EQ(pdfGetMeasureObj(vp.measure, &m), -1);
        EXPECT_EQ(U16(m.ratioW), u"1 = 2 " + n.text);
        CloseAndCheck(pdf, path);
        const std::string json = QpdfJson(path);
        EXPECT_TRUE(HasText(json, Bytes(n.utf8))) << "the viewport's /Name";
        EXPECT_TRUE(HasText(json, "1 = 2 " + Bytes(n.utf8))) << "the measure's /R";
    }
}

// 8-bit text is Windows-1252 both ways, whichever form sets it; the file
// holds the characters ("\x80" is the euro sign there, a bullet in the
// bytes of an unmarked PDF string).
TEST(Utf16Names, ViewportTextsOfBothForms) {
    TempDir dir;
    const std::string path = dir.Path("vp.pdf");
    void* pdf = NewDoc(path);
    ASSERT_EQ(pdfCreateViewportA(pdf, "caf\xE9 \x80", 0, 0, 10, 10), 1);
    ASSERT_EQ(pdfCreateViewportW(pdf, W(u"\u00E9t\u00E9 \u20AC"), 0, 0, 10, 10), 2);
    ASSERT_EQ(pdfCreateViewportW(pdf, W(u"\u041E\U0001F600"), 0, 0, 10, 10), 3);
    const struct {
        std::string narrow;
        std::u16string wide;
    } expected[] = {{"caf\xE9 \x80", u"caf\u00E9 \u20AC"},
                    {"\xE9t\xE9 \x80", u"\u00E9t\u00E9 \u20AC"},
                    {"??", u"\u041E\U0001F600"}};
    for (int i = 0; i < 3; ++i) {
        TViewportInfo vp;
        ASSERT_EQ(pdfGetViewport(pdf, 1, i, &vp), -1);
        EXPECT_EQ(std::string(vp.name), expected[i].narrow) << "viewport " << i;
        EXPECT_EQ(U16(vp.nameW), expected[i].wide) << "viewport " << i;
    }
    CloseAndCheck(pdf, path);
    const std::string json = QpdfJson(path);
    EXPECT_TRUE(HasText(json, "caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_TRUE(HasText(json, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"));
}

// The conversions behind the exports, against PDFDocEncoding and
// Windows-1252 as their tables define them.
TEST(Utf16Names, StoredTextAndSystemBytes) {
    const struct {
        const char* what;
        std::string bytes;
        std::u16string text;
    } decoded[] = {
        {"PDFDocEncoding", "\x80\xA0\x18 caf\xE9", u"\u2022\u20AC\u02D8 caf\u00E9"},
        {"UTF-16BE, an odd last byte dropped", std::string("\xFE\xFF\xD8\x3D\xDE\x00\x41", 7), u"\U0001F600"},
        {"UTF-8 after its mark", "\xEF\xBB\xBF\xD0\x9E\xE6\x97\xA5", u"\u041E\u65E5"},
    };
    for (const auto& c : decoded) EXPECT_EQ(zorva::U16FromPdfText(c.bytes), c.text) << c.what;
    const struct {
        const char* what;
        std::u16string text;
        std::string bytes;
    } encoded[] = {
        {"Latin-1 that PDFDocEncoding shares", u"caf\u00E9", "caf\xE9"},
        {"the euro sign", u"\u20AC", std::string("\xFE\xFF\x20\xAC", 4)},
        {"text that begins like a mark", u"\u00FE\u00FFa",
         std::string("\xFE\xFF\x00\xFE\x00\xFF\x00\x61", 8)},
        {"a pair", u"\U0001F600", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)},
    };
    for (const auto& c : encoded) EXPECT_EQ(zorva::PdfTextFromUnicode(c.text), c.bytes) << c.what;
    const struct {
        const char* what;
        std::string bytes;
        std::u16string text;
    } paths[] = {
        {"UTF-8", "caf\xC3\xA9/\xF0\x9F\x98\x80", u"caf\u00E9/\U0001F600"},
        {"bytes that are no UTF-8, as Windows-1252", "caf\xE9-\x80\xC3", u"caf\u00E9-\u20AC\u00C3"},
        {"an encoded replacement character stays", "\xEF\xBF\xBD", u"\uFFFD"},
    };
    for (const auto& c : paths) EXPECT_EQ(zorva::U16FromSystemBytes(c.bytes), c.text) << c.what;
    // The /F entry of a /Filespec dictionary is a byte string: the system's bytes of the name.
    EXPECT_EQ(zorva::FileSpecBytes(std::string("\xFE\xFF\x04\x1E\x00.", 6)), "\xD0\x9E.");
    EXPECT_EQ(zorva::FileSpecBytes("caf\xE9"), "caf\xE9");
}

TEST(Utf16Names, LayerTreeLabels) {
    for (const Name& n : kNames) {
        SCOPED_TRACE(n.what);
        TempDir dir;
        const std::string path = dir.Path("oc.pdf");
        void* pdf = NewDoc(path);
        const std::u16string label = u"[" + n.text + u"]";
        ASSERT_EQ(pdfCreateOCGW(pdf, W(n.text), nullptr, 1), 1);
        ASSERT_EQ(pdfAddLayerToDisplTreeW(pdf, 0, 0, W(label)), 1);
        ASSERT_EQ(pdfAddLayerToDisplTreeW(pdf, 1, 1, W(n.text)), 2);
        TLayerTreeNode node;
        ASSERT_EQ(pdfGetOCUINode(pdf, 1, &node), 1);
        EXPECT_EQ(U16(node.labelW), label);
        ASSERT_NE(node.label, nullptr);
        EXPECT_EQ(node.label[0], '[');
        ASSERT_EQ(pdfGetOCUINode(pdf, 2, &node), 2);
        EXPECT_EQ(U16(node.labelW), n.text);
        CloseAndCheck(pdf, path);
        const std::string json = QpdfJson(path);
        EXPECT_TRUE(HasText(json, "[" + Bytes(n.utf8) + "]")) << "the label in /Order";
        EXPECT_TRUE(HasText(json, Bytes(n.utf8))) << "the group's /Name";
    }
}

// The W node field of the related-files record of attachment handle.
std::u16string RelFileNodeName(void* pdf, uint32_t handle) {
    unsigned char record[152];
    const void* descriptor =
        zorva::MintFieldDescriptor(testsupport::DocOf(pdf), zorva::kDescRelatedFiles, handle)->Handle();
    if (pdfGetRelFileNode(descriptor, record) != -1) return u"<failed>";
    const uint16_t* wide = nullptr;
    std::memcpy(&wide, record + 16, sizeof wide);
    return U16(wide);
}

std::u16string EmbeddedFileName(void* pdf, int32_t handle) {
    TEmbFileInfo info;
    if (pdfGetEmbeddedFile(pdf, handle, &info) != -1) return u"<failed>";
    if (info.nameIsWide != -1) return u"<not wide>";
    return U16(info.name);
}

TEST(Utf16Names, AttachmentNames) {
    for (const Name& n : kNames) {
        SCOPED_TRACE(n.what);
        TempDir dir;
        const std::u16string base = n.text + u".txt";
        const fs::path onDisk = fs::path(dir.Path("")) / fs::path(n.utf8 + u8".txt");
        testsupport::WriteFile(onDisk.string(), "from disk");
        const std::string path = dir.Path("att.pdf");
        void* pdf = NewDoc(path);
        // A folder named by the same characters: only the last part names the file.
        ASSERT_EQ(pdfAttachFileExW(pdf, "buffer", 6, W(n.text + u"/" + base), nullptr), 1);
        ASSERT_EQ(pdfAttachFileW(pdf, W(Ascii16(dir.Path("")) + base), nullptr), 2);
        ASSERT_EQ(pdfAttachFileA(pdf, onDisk.string().c_str(), nullptr), 3);
        // File-attachment annotations embed their file under the same name.
        ASSERT_EQ(pdfFileAttachAnnotW(pdf, 0, nullptr, nullptr, W(Ascii16(dir.Path("")) + base), 10, 10), 1u);
        ASSERT_EQ(pdfFileAttachAnnotA(pdf, 0, nullptr, nullptr, onDisk.string().c_str(), 40, 10), 2u);
        for (int32_t h = 1; h <= 5; ++h) {
            EXPECT_EQ(EmbeddedFileName(pdf, h), base) << "file " << h;
            EXPECT_EQ(RelFileNodeName(pdf, static_cast<uint32_t>(h)), base) << "file " << h;
        }
        EXPECT_EQ(pdfFindEmbeddedFileW(pdf, W(base)), 0);
        // U+FF4F and U+0F4F share the low byte of 'O' (U+004F), and so on.
        std::u16string sameLowBytes = base;
        for (char16_t& u : sameLowBytes) u = static_cast<char16_t>(u ^ 0x0F00);
        EXPECT_EQ(pdfFindEmbeddedFileW(pdf, W(sameLowBytes)), -1);
        CloseAndCheck(pdf, path);
        // pdfdetach writes each UTF-16 unit as UTF-8 of its own, so a pair
        // shows as two pieces: it judges names inside the BMP only.
        const testsupport::ToolResult list = RunTool({"pdfdetach", "-list", path});
        EXPECT_EQ(list.status, 0);
        const std::vector<std::string> lines = testsupport::SplitLines(list.output);
        ASSERT_GE(lines.size(), 6u) << list.output;
        if (InBmp(n.text)) {
            for (size_t i = 1; i < lines.size(); ++i)
                EXPECT_EQ(lines[i], std::to_string(i) + ": " + Bytes(n.utf8) + ".txt") << list.output;
        }
        EXPECT_TRUE(HasText(QpdfJson(path), Bytes(n.utf8) + ".txt")) << "/UF";

        // The engine's own import reads the names back.
        const std::string bytes = testsupport::ReadFile(path);
        void* again = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(again, ""), -1);
        ASSERT_EQ(pdfOpenImportBuffer(again, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        pdfSetImportFlags(again, 0x00200000);
        pdfImportCatalogObjects(again);
        for (int32_t h = 1; h <= 5; ++h) {
            EXPECT_EQ(EmbeddedFileName(again, h), base) << "imported file " << h;
            EXPECT_EQ(RelFileNodeName(again, static_cast<uint32_t>(h)), base) << "imported file " << h;
        }
        pdfDeletePDF(again);
    }
}

// Names of attachments in a file from elsewhere, marked as UTF-16BE or as
// UTF-8: the W getters give their characters, not their bytes.
TEST(Utf16Names, ImportedAttachmentNamesByTheirMark) {
    for (const Name& n : kNames) {
        SCOPED_TRACE(n.what);
        std::string be = "FEFF";
        for (char16_t u : n.text) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(u));
            be += hex;
        }
        const std::string file = testsupport::BuildPdf({
            "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(a) 3 0 R (b) 4 0 R] >> >> "
            ">>",
            "<< /Type /Pages /Kids [] /Count 0 >>",
            "<< /Type /Filespec /F (a) /UF <" + be + "> /EF << /F 5 0 R >> >>",
            "<< /Type /Filespec /F (b) /UF (\xEF\xBB\xBF" + Bytes(n.utf8) + ") /EF << /F 5 0 R >> >>",
            testsupport::StreamObj("/Type /EmbeddedFile", "data"),
        });
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
        ASSERT_EQ(pdfOpenImportBuffer(pdf, file.data(), static_cast<uint32_t>(file.size())), 0);
        pdfSetImportFlags(pdf, 0x00200000);
        pdfImportCatalogObjects(pdf);
        for (int32_t h = 1; h <= 2; ++h) {
            EXPECT_EQ(EmbeddedFileName(pdf, h), n.text) << "file " << h;
            EXPECT_EQ(RelFileNodeName(pdf, static_cast<uint32_t>(h)), n.text) << "file " << h;
        }
        pdfDeletePDF(pdf);
    }
}

TEST(Utf16Names, DocumentFileName) {
    for (const Name& n : kNames) {
        SCOPED_TRACE(n.what);
        TempDir dir;
        const std::string folder = dir.Path("");
        void* pdf = pdfNewPDF();
        const std::string narrow = folder + Bytes(n.utf8) + ".pdf";
        ASSERT_EQ(pdfCreateNewPDFA(pdf, narrow.c_str()), -1);
        EXPECT_EQ(U16(pdfGetDocumentFileNameW(pdf)), Ascii16(folder) + n.text + u".pdf") << "8-bit path";
        EXPECT_EQ(std::string(pdfGetDocumentFileNameA(pdf)), narrow);
        const std::u16string wide = Ascii16(folder) + n.text + u".pdf";
        ASSERT_EQ(pdfCreateNewPDFW(pdf, W(wide)), -1);
        EXPECT_EQ(U16(pdfGetDocumentFileNameW(pdf)), wide) << "UTF-16 path";
        EXPECT_EQ(std::string(pdfGetDocumentFileNameA(pdf)), narrow) << "the system's bytes";
        pdfDeletePDF(pdf);
    }
    // Bytes that are no UTF-8 are read one by one as Windows-1252.
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, "/tmp/caf\xE9-\x80.pdf"), -1);
    EXPECT_EQ(U16(pdfGetDocumentFileNameW(pdf)), u"/tmp/caf\u00E9-\u20AC.pdf");
    pdfDeletePDF(pdf);
}

}  // namespace
