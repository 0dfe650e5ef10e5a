// What an imported annotation's record learns from its source dictionary:
// colours, the code tables, link targets, and the attachment of a file
// attachment annotation loaded on first use.

#include "import/annot_meta.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "annotations/annotations.h"
#include "document/embedded_files.h"
#include "import/import_state.h"
#include "reader/source_doc.h"
#include "reader/stream_decode.h"
#include "support/import_access.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::BuildPdf;
using testsupport::StreamObj;

// Objects every harvest file starts with; cases follow from kFirstCase.
// Pages 3, 4 and 5 are pages 1, 2 and 3 of the file.
const std::vector<std::string> kBase = {
    "<< /Type /Catalog /Pages 2 0 R /Dests << /chap [4 0 R /FitH 700] >> >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 200] >>",
    "<< /Type /Page /Parent 2 0 R >>",
    "<< /Type /Page /Parent 2 0 R >>",
    "<< /Type /Page /Parent 2 0 R >>",
    "[0 0 1]",                       // 6: a colour by reference
    "1",                             // 7: a number by reference
    "<< /UF (u.pdf) /F (f.pdf) >>",  // 8: a /Filespec dictionary
};
// BuildPdf numbers objects from 1 in vector order, so the eight entries of kBase take 1 to 8 and
// the first case lands on 9. This must stay kBase.size() + 1: an entry added to kBase without
// raising it would make every case read its neighbour's dictionary.
constexpr uint32_t kFirstCase = 9;

// %g drops trailing zeros and keeps six significant digits, so 1.0 prints as "1" and 1.5 as "1.5".
// The expected strings in the tables rely on that, and rounding noise from float fields stays out
// of the comparison.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Separates values by single blanks with none at either end; an empty list gives "", which is why
// a record without points reads "q: v:".
std::string Floats(const std::vector<float>& v) {
    std::string out;
    for (float f : v) out += (out.empty() ? "" : " ") + Num(f);
    return out;
}

// Fixture that turns a table of dictionary texts into harvested records. All cases of a test share
// one generated file, so a test opens a single import file however many rows it has.
class AnnotMeta : public testsupport::ImportDocTest {
protected:
    // Opens a file holding one annotation dictionary per entry string and
    // harvests each into a copy of preset, its subtype set first.
    std::vector<Annot> HarvestAll(const std::vector<std::pair<std::string, std::string>>& cases,
                                  const Annot& preset) {
        // Copied because the cases are appended behind the shared objects, while kBase itself has
        // to stay as it is for the next test.
        std::vector<std::string> bodies = kBase;
        for (const auto& c : cases) bodies.push_back("<< /Subtype /" + c.first + " " + c.second + " >>");
        Open(BuildPdf(bodies));
        std::vector<Annot> out;
        // Case i is object kFirstCase + i, and one record is pushed per case even when an
        // expectation fails, so the callers may index their case table and the returned records
        // with the same i.
        for (size_t i = 0; i < cases.size(); ++i) {
            IPtr<IPdfDict> dict =
                State().ctx.source->DerefDict(PdfRef(kFirstCase + static_cast<uint32_t>(i), 0));
            // EXPECT rather than ASSERT: gtest's fatal assertions need a function returning void,
            // and this one returns the records.
            EXPECT_TRUE(dict) << cases[i].second;
            // A fresh copy for each case, so nothing harvested from one dictionary shows up in the
            // next record.
            Annot record = preset;
            record.subtype = cases[i].first;
            State().HarvestImportedAnnotMetaH(dict, record);
            out.push_back(std::move(record));
        }
        return out;
    }
};

// Packed colours hold red in the low byte, then green, then blue. [2 -1 0.5] is clamped to 1, 0
// and 0.5, giving bytes FF, 00 and 80, hence 0x8000FF; one half rounds up to 0x80. One, three and
// four components count as grey, RGB and CMYK; arrays of 0, 2 or 5 and values that are no array
// are refused.
TEST_F(AnnotMeta, ColoursPackAsRgbOrLeaveTheRecordAlone) {
    const struct {
        const char* value;
        // False for values that give no colour; the packed column of those rows is not compared,
        // the preset colours are expected instead.
        bool ok;
        uint32_t packed;
    } cases[] = {
        {"[0.5]", true, 0x808080},
        {"[1 0 0]", true, 0x0000FF},
        {"[0.2 0.4 0.6]", true, 0x996633},  // red 51, green 102, blue 153
        {"[2 -1 0.5]", true, 0x8000FF},     // clamped
        {"[0 1 0 0]", true, 0xFF00FF},      // CMYK magenta
        {"[0 0 0 1]", true, 0x000000},
        {"[0 0 0 0.5]", true, 0x808080},
        {"6 0 R", true, 0xFF0000},        // the array by reference
        {"[7 0 R 0 0]", true, 0x0000FF},  // an element by reference
        {"[/x 1 0]", true, 0x00FF00},     // a non-number reads 0
        {"[]", false, 0},
        {"[1 0]", false, 0},
        {"[0 0 0 0 0]", false, 0},
        {"0.5", false, 0},
        {"(red)", false, 0},
    };
    std::vector<std::pair<std::string, std::string>> dicts;
    // The same value goes in as /C and as /IC, so each row checks the annotation colour and the
    // interior colour against one expectation.
    for (const auto& c : cases) dicts.push_back({"Square", std::string("/C ") + c.value + " /IC " + c.value});
    Annot preset;
    // Set beforehand so that a refused colour can be seen not to clear the mark. hasInteriorColor
    // keeps its default, which the refused rows expect to be false.
    preset.hasColor = true;
    // Neither preset colour is a result in the table, so a record left alone differs from one that
    // was written, even from black, which packs to 0.
    preset.color = 0x123456;
    preset.interiorColor = 0x654321;
    const std::vector<Annot> records = HarvestAll(dicts, preset);
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& c = cases[i];
        const Annot& r = records[i];
        // colorPresent tells whether the dictionary supplied a usable colour, whereas hasColor
        // below stays true from the preset in every row.
        EXPECT_EQ(r.meta.colorPresent, c.ok) << c.value;
        EXPECT_TRUE(r.hasColor) << c.value;
        EXPECT_EQ(r.color, c.ok ? c.packed : 0x123456u) << c.value;
        EXPECT_EQ(r.hasInteriorColor, c.ok) << c.value;
        EXPECT_EQ(r.interiorColor, c.ok ? c.packed : 0x654321u) << c.value;
    }
    // Starts as true so that the false expected below can only have been written by the call.
    bool ok = true;
    EXPECT_EQ(PackedColorOf(nullptr, nullptr, ok), kNoPackedColor);
    EXPECT_FALSE(ok);
}

// One aspect of a harvested record as text.
std::string Aspect(const std::string& aspect, const Annot& r) {
    // Flags are printed through std::to_string, so a bool reads "1" or "0" in the expected texts.
    const ImportedAnnotMeta& m = r.meta;
    // The ordinal comes first, then the name; -1 is what a subtype without icons is expected to
    // keep, as the Highlight row shows.
    if (aspect == "icon") return std::to_string(m.iconOrdinal) + "|" + r.iconName;
    if (aspect == "border")
        return Num(m.borderWidth) + "|" + std::to_string(r.hasBorderWidth) + "|" + Num(r.borderWidth) + "|" +
               std::to_string(m.borderStyleCode) + "|" + r.borderStyle;
    if (aspect == "H") return std::to_string(m.highlightMode);
    if (aspect == "LE") return std::to_string(r.lineEndStart) + "|" + std::to_string(r.lineEndEnd);
    if (aspect == "fit") return std::to_string(m.fitType);
    if (aspect == "markup") return std::to_string(m.markup);
    if (aspect == "points") return "q:" + Floats(m.quadPoints) + " v:" + Floats(m.vertices);
    if (aspect == "flags") return std::to_string(r.hasFlags) + "|" + std::to_string(r.flags);
    if (aspect == "CA") return Num(m.opacity);
    if (aspect == "open") return std::to_string(m.open);
    // Eight texts joined by seven bars: a record in which all of them are empty reads "|||||||".
    if (aspect == "texts")
        return r.author + "|" + r.contents + "|" + r.subject + "|" + r.nm + "|" + m.creationDate + "|" +
               m.modDate + "|" + r.state + "|" + m.stateModel;
    // A misspelt aspect in the table yields a text that matches no expectation, so the row fails
    // instead of passing unnoticed.
    return "unknown aspect " + aspect;
}

// Names match by exact case, and an unknown one gets a fallback code: 7 for a note icon, 14 for a
// stamp, 0 for a line ending. A /BS dictionary shuts out /Border even when it has no width, so /BS
// << /S /B >> beside /Border [0 0 5] leaves the width at -1. Flags keep their low 32 bits:
// 4294967300 is 2^32 + 4 and reads 4.
TEST_F(AnnotMeta, NamesAndNumbersMapToTheRecordsCodes) {
    const struct {
        const char* subtype;
        const char* entries;
        // Selects which fields Aspect prints, so a row states only what it is about and other
        // fields of the record can differ freely.
        const char* aspect;
        const char* expected;
    } cases[] = {
        // Icons: a standard note icon keeps only its ordinal.
        {"Text", "/Name /Comment", "icon", "0|"},
        {"Text", "/Name /Paragraph", "icon", "6|"},
        {"Text", "/Name /Custom", "icon", "7|Custom"},
        {"Text", "/Name /comment", "icon", "7|comment"},
        {"Text", "", "icon", "7|"},
        {"FileAttachment", "/Name /PushPin", "icon", "2|PushPin"},
        {"FileAttachment", "/Name /Paperclip", "icon", "4|Paperclip"},
        {"Stamp", "/Name /Approved", "icon", "0|Approved"},
        {"Stamp", "/Name /TopSecret", "icon", "13|TopSecret"},
        {"Stamp", "/Name /Mine", "icon", "14|Mine"},
        {"Highlight", "/Name /Note", "icon", "-1|"},
        // Border: width | override mark | override | style code | style name.
        {"Square", "/BS << /W 0 >>", "border", "0|1|0|0|"},
        {"Square", "/BS << /W 1.5 /S /I >>", "border", "1.5|1|1.5|2|I"},
        {"Square", "/BS << /W /thick /S /S >>", "border", "1|1|1|0|S"},
        {"Square", "/BS << /S /D >>", "border", "-1|0|0|4|D"},
        {"Square", "/BS << /S /U >>", "border", "-1|0|0|3|U"},
        {"Square", "/BS << /S /Dashed >>", "border", "-1|0|0|0|Dashed"},
        {"Square", "/Border [0 0 2]", "border", "2|0|0|0|"},
        {"Square", "/Border [0 0 /x]", "border", "1|0|0|0|"},
        {"Square", "/Border [0 0]", "border", "-1|0|0|0|"},
        {"Square", "/BS << /S /B >> /Border [0 0 5]", "border", "-1|0|0|1|B"},
        // Highlighting modes.
        {"Widget", "/H /N", "H", "0"},
        {"Widget", "/H /I", "H", "1"},
        {"Widget", "/H /O", "H", "2"},
        {"Widget", "/H /P", "H", "3"},
        {"Widget", "/H /Push", "H", "0"},
        // Line endings; the record starts with Butt (1) at both ends.
        {"Line", "/LE /OpenArrow", "LE", "1|1"},
        {"Line", "/LE [/Circle]", "LE", "2|1"},
        {"Line", "/LE [/None /ClosedArrow]", "LE", "0|3"},
        {"Line", "/LE [/Diamond /OpenArrow]", "LE", "4|5"},
        {"Line", "/LE [/RClosedArrow /ROpenArrow]", "LE", "6|7"},
        {"FreeText", "/LE [/Slash /Square]", "LE", "8|9"},
        {"Line", "/LE [/Arrow /square]", "LE", "0|0"},
        // Fit types of a link's destination.
        {"Link", "/Dest [4 0 R /XYZ]", "fit", "0"},
        {"Link", "/Dest [4 0 R /Fit]", "fit", "1"},
        {"Link", "/Dest [4 0 R /FitH]", "fit", "2"},
        {"Link", "/Dest [4 0 R /FitV]", "fit", "3"},
        {"Link", "/Dest [4 0 R /FitR]", "fit", "4"},
        {"Link", "/Dest [4 0 R /FitB]", "fit", "5"},
        {"Link", "/Dest [4 0 R /FitBH]", "fit", "6"},
        {"Link", "/Dest [4 0 R /FitBV]", "fit", "7"},
        {"Link", "/Dest [4 0 R /fit]", "fit", "0"},
        // Markup subtypes.
        {"Text", "", "markup", "1"},
        {"Projection", "", "markup", "1"},
        {"Redact", "", "markup", "1"},
        {"Link", "", "markup", "0"},
        {"Popup", "", "markup", "0"},
        {"text", "", "markup", "0"},
        // Point lists: a line's from L, everyone else's from Vertices.
        {"Line", "/L [1 2 3 4] /Vertices [9 9]", "points", "q: v:1 2 3 4"},
        {"Polygon", "/Vertices [5 6.5 7 8] /L [9 9]", "points", "q: v:5 6.5 7 8"},
        {"Highlight", "/QuadPoints [1 2 7 0 R (x)]", "points", "q:1 2 1 0 v:"},
        // Flags and opacity only when present; the record starts at 0.5 opacity.
        {"Text", "/F 4", "flags", "1|4"},
        {"Text", "/F 4294967300", "flags", "1|4"},
        {"Text", "/F 2.5", "flags", "1|0"},
        {"Text", "", "flags", "0|0"},
        {"Text", "/CA 0.25", "CA", "0.25"},
        {"Text", "/CA /half", "CA", "1"},
        {"Text", "", "CA", "0.5"},
        // Open and the texts are always assigned; the record starts open, by "old".
        {"Text", "/Open true", "open", "1"},
        {"Text", "/Open 1", "open", "0"},
        {"Text", "", "open", "0"},
        {"Text",
         "/T (Ann) /Contents (c) /Subj (s) /NM (n1) /CreationDate (D:2020) /M (D:2021) /State (Accepted) "
         "/StateModel (Review)",
         "texts", "Ann|c|s|n1|D:2020|D:2021|Accepted|Review"},
        {"Text", "/T /Ann /State 7 0 R", "texts", "|||||||"},
    };
    std::vector<std::pair<std::string, std::string>> dicts;
    for (const auto& c : cases) dicts.push_back({c.subtype, c.entries});
    Annot preset;
    // Butt at both ends lets the /LE rows tell an untouched end from one set to 0. A bare name
    // changes neither end, a one-element array only the start, and an unknown name in a pair
    // writes 0.
    preset.lineEndStart = 1;
    preset.lineEndEnd = 1;
    // Both 0.5 and 0.25 are exact in binary, so the float prints as written. A missing /CA must
    // leave this value, while a /CA that is no number gives 1.
    preset.meta.opacity = 0.5f;
    // Differs from the expected result of a missing /Open, which shows that the field is assigned
    // even when the entry is absent; the author below serves the same purpose for /T.
    preset.meta.open = true;
    preset.author = "old";
    const std::vector<Annot> records = HarvestAll(dicts, preset);
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(Aspect(cases[i].aspect, records[i]), cases[i].expected)
            << cases[i].subtype << " " << cases[i].entries;
}

// Page numbers are from 1: a reference to object 5 is page 3, and the index 1 in a /GoToR
// destination is page 2. Names are looked up in the catalog's /Dests, so chap gives page 2, FitH
// and 700, while an unknown name is kept with page and values unchanged. /Dest wins over /A, and
// an annotation that is no link keeps its whole preset.
TEST_F(AnnotMeta, LinksKeepWhereTheyLead) {
    // kind | destination page | fit | four values | named destination | URI | file.
    const auto summary = [](const Annot& r) {
        // All of destValues is printed, including slots the destination did not fill, so leftovers
        // of the preset stay visible.
        std::string values;
        for (double v : r.destValues) values += (values.empty() ? "" : " ") + Num(v);
        return std::to_string(r.linkKind) + "|" + std::to_string(r.importedDestPage) + "|" +
               std::to_string(r.meta.fitType) + "|" + values + "|" + r.namedDest + "|" + r.uri + "|" +
               r.filePath;
    };
    const struct {
        const char* subtype;
        const char* entries;
        const char* expected;
    } cases[] = {
        // The record starts with kind 5, page 9, fit 6 and values 7 7 7 7.
        {"Link", "/Dest [5 0 R /XYZ 10 20 null]", "0|3|0|10 20 0 7|||"},
        {"Link", "/Dest [5 0 R /XYZ (a) 20 30]", "0|3|0|0 20 30 7|||"},
        {"Link", "/Dest (nowhere)", "0|9|0|7 7 7 7|nowhere||"},
        {"Link", "/Dest /chap", "0|2|2|700 7 7 7|chap||"},
        {"Link", "/Dest (chap)", "0|2|2|700 7 7 7|chap||"},
        {"Link", "/A << /S /URI /URI (http://x.test/) >>", "2|9|0|7 7 7 7||http://x.test/|"},
        {"Link", "/A << /S /Launch /F (doc.pdf) >>", "3|9|0|7 7 7 7|||doc.pdf"},
        {"Link", "/A << /S /GoToR /F 8 0 R /D [1 /Fit] >>", "3|2|1|7 7 7 7|||u.pdf"},
        {"Link", "/A << /S /GoToR /F << /F (f.pdf) >> /D (chap) >>", "3|2|2|700 7 7 7|chap||f.pdf"},
        {"Link", "/A << /S /GoTo /D [4 0 R /FitV 30] >>", "0|2|3|30 7 7 7|||"},
        {"Link", "/Dest [3 0 R /FitR 1 2 3 4 5] /A << /S /GoTo /D [4 0 R /Fit] >>", "0|1|4|1 2 3 4|||"},
        {"Link", "/A << /S /JavaScript /JS (x) >>", "0|9|0|7 7 7 7|||"},
        {"Link", "/Dest 6 0 R", "0|1|0|1 7 7 7|||"},  // [0 0 1]: page index 0, no fit name
        {"Text", "/Dest [5 0 R /Fit] /A << /S /URI /URI (u) >>", "5|9|6|7 7 7 7|||"},
    };
    std::vector<std::pair<std::string, std::string>> dicts;
    for (const auto& c : cases) dicts.push_back({c.subtype, c.entries});
    Annot preset;
    // Kind 5 and the other odd presets mark what was not written. Links are expected to have kind
    // and fit reset to 0 before a target is read, so only the Text row still shows 5 and 6.
    preset.linkKind = 5;
    preset.importedDestPage = 9;
    preset.meta.fitType = 6;
    // Only operands that are present overwrite a slot: /XYZ 10 20 null gives 10 20 0 7, with null
    // read as 0 and the fourth slot untouched. A fifth operand of /FitR is dropped.
    preset.destValues = {7, 7, 7, 7};
    const std::vector<Annot> records = HarvestAll(dicts, preset);
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(summary(records[i]), cases[i].expected) << cases[i].entries;
}

// A file whose page carries file attachment annotations (objects 4, 8, 11,
// 14 and 17) with different /Filespec dictionaries.
std::string AttachmentFile() {
    // Hex text of 200 bytes, each 41 (the letter A), so the decoded length is known exactly when
    // the decode cap is tried.
    std::string big;
    for (int i = 0; i < 200; ++i) big += "41";
    // An object's number is its place in this list, and the references are written out by hand. A
    // new object therefore belongs at the end, or every later reference has to be renumbered.
    return BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 2 0 R /Annots [4 0 R 8 0 R 11 0 R 14 0 R 17 0 R] >>",
        "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS 5 0 R >>",
        "<< /Type /Filespec /F (dir/sub/f.txt) /UF (C:\\\\docs\\\\report.txt) /Desc (about it) "
        "/EF << /F 6 0 R >> >>",
        StreamObj("/Filter 7 0 R", "68656C6C6F2C2061747461636865642E>"),
        "/ASCIIHexDecode",
        "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS 9 0 R >>",
        "<< /F (only/forward/name.bin) /EF << /UF 10 0 R /F 6 0 R >> >>",
        StreamObj("", "from UF"),
        "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS 12 0 R >>",
        "<< /UF (empty.txt) /EF << /F 13 0 R >> >>",
        StreamObj("", ""),
        "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS 15 0 R >>",
        "<< /EF << /F 16 0 R >> >>",
        StreamObj("", "xyz"),
        "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS 18 0 R >>",
        "<< /UF (big.txt) /EF << /F 19 0 R >> >>",
        StreamObj("/Filter /AHx", big + ">"),
    });
}

// Copies the annotations, closes the import file and only then asks for the attachments, so the
// bytes have to come from the objects in the document's own pool.
TEST_F(AnnotMeta, AttachmentsLoadOnFirstUseFromTheCopiedObjects) {
    Open(AttachmentFile());
    Annotations& annots = Doc().Part<Annotations>();
    // Each annotation copied into the pool as the page import copies it:
    // the stored dictionary's references carry pool numbers.
    std::vector<uint32_t> handles;
    // The order fixes the meaning of handles[i]: the first four match the rows of the loaded
    // table, the fifth is the 200-byte file kept for the decode cap.
    for (uint32_t obj : {4u, 8u, 11u, 14u, 17u}) {
        IPtr<IPdfObj> copy =
            State().ctx.importer->ImportDirect(State().ctx.source->DerefDict(PdfRef(obj, 0)));
        Annot a;
        a.kind = kAnnotImported;
        a.imported = true;
        a.page = 0;
        a.subtype = "FileAttachment";
        a.sourceDict = copy;
        // The handle has to be taken and noted before Append, because the record is moved away
        // there.
        a.handle = annots.TakeImportHandle();
        handles.push_back(a.handle);
        annots.Append(std::move(a));
    }
    // From here on no source object can be read, which makes every load below depend on the copied
    // dictionaries.
    State().CloseImportInternal();

    Attachments& files = Doc().Part<Attachments>();
    const struct {
        const char* name;
        const char* description;
        // An empty text marks the row whose load must fail, and the loop takes its expected handle
        // of 0 from it.
        const char* data;
    } loaded[] = {
        {"report.txt", "about it", "hello, attached."},  // the path cut off the name
        {"name.bin", "", "from UF"},
        {"", "", ""},  // an empty stream gives nothing
        {"attachment", "", "xyz"},
    };
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t h = handles[i];
        // The file handle is the annotation's handle plus a fixed base; 0 stands for no file.
        const int32_t expected = *loaded[i].data ? static_cast<int32_t>(h + kImportedEmbFileBase) : 0;
        EXPECT_EQ(State().AnnotEmbFileH(h), expected) << i;
        // The repeated call must answer the same as the first, for a loaded file as well as for
        // one that gave nothing.
        EXPECT_EQ(State().AnnotEmbFileH(h), expected) << i << ", asked again";
        if (!expected) {
            // A load that gave nothing must not leave an entry behind in the table.
            EXPECT_EQ(files.tables.imported.count(h), 0u);
            continue;
        }
        // The handle is also stored in the annotation's record, which has to agree with the
        // returned one.
        EXPECT_EQ(annots.FindAnnotH(h)->embFileHandle, expected);
        // The table is keyed by the annotation's handle, without the base; GetEmbFileDataH below
        // takes the handle with the base added.
        const EmbeddedFile& f = files.tables.imported.at(h);
        EXPECT_EQ(f.name, loaded[i].name);
        EXPECT_EQ(f.description, loaded[i].description);
        std::string data;
        ASSERT_TRUE(files.GetEmbFileDataH(static_cast<uint32_t>(expected), data));
        EXPECT_EQ(data, loaded[i].data);
    }

    // Decoding stops at the reader's cap: a file cut there is not loaded,
    // and a later call with room for it loads it.
    SetReaderDecodeCap(100);
    // The stream decodes to 200 bytes, twice the cap of 100.
    EXPECT_EQ(State().AnnotEmbFileH(handles[4]), 0);
    // The cap is set through a free function and not on the document, so it has to be put back to
    // 0 here for the code that runs afterwards.
    SetReaderDecodeCap(0);
    // Succeeds on the same annotation that just gave 0, so a failed load must not be remembered as
    // final.
    EXPECT_EQ(State().AnnotEmbFileH(handles[4]), static_cast<int32_t>(handles[4] + kImportedEmbFileBase));
    EXPECT_EQ(files.tables.imported.at(handles[4]).data, std::string(200, 'A'));

    // No record, or one that was not imported.
    EXPECT_EQ(State().AnnotEmbFileH(999), 0);
    Annot created;
    created.kind = kAnnotFileAttachment;
    created.subtype = "FileAttachment";
    created.handle = 500;
    // Shares the dictionary of the first annotation, whose file did load, so the 0 expected below
    // cannot be blamed on a missing or broken attachment.
    created.sourceDict = annots.FindAnnotH(handles[0])->sourceDict;
    annots.Append(std::move(created));
    EXPECT_EQ(State().AnnotEmbFileH(500), 0);
}

}  // namespace
