// Encrypted files of the corpus against qpdf: the analysis export opens a
// file exactly when qpdf accepts the password given or the empty one, with
// qpdf's page count, and says which password is missing or wrong otherwise;
// every string and stream body the reader yields equals qpdf's JSON of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "reader/source_doc.h"
#include "reader/stream_decode.h"
#include "support/corpus.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::CorpusDir;

// The encrypted files of the corpus, and their unencrypted peers, by file name.
bool IsEncryptionCase(const std::string& name) {
    static const char* const kPrefixes[] = {"enc-",
                                            "V4-aes",
                                            "encrypted-",
                                            "metadata-crypt-filter",
                                            "bad-encryption-length",
                                            "RC4V2-",
                                            "AESV2-",
                                            "AESV3R6-",
                                            "EncryptMetadataFalse",
                                            "owner_user",
                                            "unfilterable-with-crypt"};
    // rfind with start position 0 can match only at the beginning of the name, so this is a prefix
    // test.
    for (const char* p : kPrefixes)
        if (name.rfind(p, 0) == 0) return true;
    return false;
}

// Every file is tried with each of these, in this order. The first one qpdf accepts is used later
// to compare the contents if the empty password does not open the file.
const std::vector<std::string> kPasswords = {"",     "userpass", "ownerpass", "user",      "owner",
                                             "view", "master",   "wwwww",     "attachment"};

// Where the reader and qpdf part, and why; each must still differ. An
// empty password list means every password.
struct Disagreement {
    std::vector<std::string> passwords;
    const char* reason;
};

// A length of 41 bits gives 41 / 8 = 5 whole bytes, a 40-bit key; 57, 81 and 97 give 7, 10 and 12
// bytes.
const char* const kOddLength =
    "a /Length that is no multiple of 8 gives a key of its whole bytes, which opens the file with its "
    "user and its owner password; qpdf refuses the length";

const char* const kAttachmentsOnly =
    "only the attachments are encrypted, and the document opens without their password as pdfinfo and "
    "pdftotext open it; qpdf asks for the password";
// This is kPasswords without "attachment". A password added there that qpdf refuses for these
// files has to be added here too.
const std::vector<std::string> kNotTheAttachmentPassword = {"",      "userpass", "ownerpass", "user",
                                                            "owner", "view",     "master",    "wwwww"};

// The keys are bare file names, so an entry holds for that name in any directory of the corpus.
// For the odd lengths only the two passwords that open the file are listed; with the others both
// sides refuse, and the ordinary checks apply.
const std::map<std::string, Disagreement> kDisagreements = {
    {"enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf", {kNotTheAttachmentPassword, kAttachmentsOnly}},
    {"unfilterable-with-crypt.pdf", {kNotTheAttachmentPassword, kAttachmentsOnly}},
    {"RC4V2-40_KeyLength41Violation.pdf", {{"userpass", "ownerpass"}, kOddLength}},
    {"RC4V2-56_KeyLength57Violation.pdf", {{"userpass", "ownerpass"}, kOddLength}},
    {"RC4V2-80_KeyLength81Violation.pdf", {{"userpass", "ownerpass"}, kOddLength}},
    {"RC4V2-96_KeyLength97Violation.pdf", {{"userpass", "ownerpass"}, kOddLength}},
};

// The disagreement of file and password, or null.
const Disagreement* Disagrees(const std::string& file, const std::string& password) {
    const auto it = kDisagreements.find(file);
    if (it == kDisagreements.end()) return nullptr;
    const auto& list = it->second.passwords;
    // The condition as a whole, empty list or password found, chooses between the two pointers.
    // The result points into the constant map and stays valid for the whole run.
    return list.empty() || std::find(list.begin(), list.end(), password) != list.end() ? &it->second
                                                                                       : nullptr;
}

bool QpdfAccepts(const std::string& path, const std::string& password) {
    // Password recovery is switched off because qpdf would otherwise also try other encodings of
    // the given password and might accept one that was not given.
    const testsupport::ToolResult r = testsupport::RunTool(
        {"qpdf", "--suppress-password-recovery", "--show-encryption", "--password=" + password, path});
    // The exit status alone does not settle it: --show-encryption can report on a file whose
    // password was wrong, so the text is searched as well.
    return r.status == 0 && r.output.find("Incorrect password") == std::string::npos;
}

std::string QpdfPages(const std::string& path, const std::string& password) {
    // The count is compared as text with the library's answer, so the line end has to go.
    std::string out = testsupport::RunTool({"qpdf", "--show-npages", "--password=" + password, path}).output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string Unhex(const std::string& hex) {
    std::string out;
    // Takes whole pairs only, so a single digit left at the end is dropped: "4a" gives the byte
    // 0x4A. Text that does not start with a hex digit makes stoi throw, which ends the test with
    // an error.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Code points of UTF-8 text.
std::vector<uint32_t> CodePoints(const std::string& utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many bytes follow, and the shifted mask keeps its payload bits.
        // For C3 A9 that is one more byte: C3 & 1F = 3, and (3 << 6) | 29 = E9, the letter é.
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        // A sequence cut off by the end of the text stops early and yields the bits read so far.
        // Malformed input is not reported.
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        i += static_cast<size_t>(extra) + 1;
        out.push_back(cp);
    }
    return out;
}

// UTF-16BE with a byte-order mark, from UTF-8 text.
std::string Utf16WithMark(const std::string& utf8) {
    std::string out = "\xFE\xFF";
    auto put = [&](uint32_t u) {
        out.push_back(static_cast<char>(u >> 8));
        out.push_back(static_cast<char>(u & 0xFF));
    };
    for (uint32_t cp : CodePoints(utf8)) {
        if (cp >= 0x10000) {
            // Characters beyond 16 bits become a surrogate pair: U+1F600 leaves F600, whose upper
            // bits 3D give D83D and whose lower ten bits 200 give DE00.
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

// PDFDocEncoding of UTF-8 text, as the PDF standard's table (Annex D)
// gives it; empty with ok false when a character has no code.
std::string PdfDocBytes(const std::string& utf8, bool& ok) {
    // The place in each table is the code: k18 starts at 0x18 and k80 at 0x80. The 0 in k80 marks
    // 0x9F, which has no character.
    static const uint32_t k18[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    static const uint32_t k80[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                     0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                     0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                     0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};
    std::string out;
    ok = true;
    for (uint32_t cp : CodePoints(utf8)) {
        int code = -1;
        // These characters have the same number in both encodings. 0x7F and 0xAD are left out and,
        // being in neither table, make the conversion fail.
        if ((cp < 0x18 || (cp >= 0x20 && cp < 0x7F)) || (cp >= 0xA1 && cp <= 0xFF && cp != 0xAD))
            code = static_cast<int>(cp);
        for (int i = 0; i < 8 && code < 0; ++i)
            if (k18[i] == cp) code = 0x18 + i;
        // The euro sign, 0x20AC, is the last entry, index 32, and gets the code 0xA0.
        for (int i = 0; i < 33 && code < 0; ++i)
            if (k80[i] == cp && cp != 0) code = 0x80 + i;
        if (code < 0) {
            // The flag is needed because an empty result is also the right answer for empty text.
            ok = false;
            return {};
        }
        out.push_back(static_cast<char>(code));
    }
    return out;
}

// Whether stored bytes are what qpdf shows as "b:<hex>" or "u:<text>".
bool SameString(const std::string& bytes, const std::string& shown) {
    // The "b:" form is compared byte for byte. Anything else is taken as "u:" text, its
    // two-character prefix removed without a further check.
    if (shown.rfind("b:", 0) == 0) return bytes == Unhex(shown.substr(2));
    const std::string text = shown.substr(2);
    bool ok = false;
    const std::string pdfDoc = PdfDocBytes(text, ok);
    // The text form does not say how the file stores the string, so any of the three PDF encodings
    // counts as equal. Without the test of ok, an empty string from the reader would match any
    // text that PDFDocEncoding cannot express.
    return (ok && bytes == pdfDoc) || bytes == Utf16WithMark(text) || bytes == "\xEF\xBB\xBF" + text;
}

// Every string of an object by the path qpdf_json_lines.py gives it.
void CollectStrings(const zorva::IPtr<zorva::IPdfObj>& obj, const std::string& path,
                    std::map<std::string, std::string>& out) {
    using namespace zorva;
    if (!obj) return;
    switch (obj->Kind()) {
        case PdfObjKind::String:
            out[path] = PdfGetStr(obj);
            break;
        case PdfObjKind::Array: {
            auto a = DynamicIPtrCast<IPdfArray>(obj);
            for (int32_t i = 0; i < a->Count(); ++i)
                CollectStrings(a->Items(i), path + "[" + std::to_string(i) + "]", out);
            break;
        }
        case PdfObjKind::Dict:
        case PdfObjKind::Stream: {
            auto d = DynamicIPtrCast<IPdfDict>(obj);
            // Entries of a stream's own dictionary begin with "#", those of a plain dictionary
            // with nothing: "#/Name" against "/Name". Deeper levels extend the path, as in
            // "/Labels[2][0]". The script has to build the same paths, or the lookups fail.
            const std::string base = obj->Kind() == PdfObjKind::Stream && path.empty() ? "#" : path;
            for (int32_t i = 0; i < d->Count(); ++i)
                CollectStrings(d->ValAt(i), base + "/" + d->KeyAt(i), out);
            break;
        }
        default:
            break;
    }
}

// Compares every string and stream body of the file, opened with password,
// with qpdf's JSON of it.
void CompareWithQpdfJson(const std::string& path, const std::string& password) {
    using namespace zorva;
    const std::string script = std::string(ZORVA_SOURCE_DIR) + "/tests/reader/qpdf_json_lines.py";
    // Password and path are passed as $1 and $2, so blanks, commas or quotes in them need no
    // escaping; the second "sh" only fills $0.
    const testsupport::ToolResult json = testsupport::RunTool(
        {"sh", "-c",
         "qpdf --json=2 --json-stream-data=inline --decode-level=generalized --password=\"$1\" \"$2\" "
         "2>/dev/null | python3 \"$3\"",
         "sh", password, path, script});
    // The status of a pipe is that of its last command, here the script. If qpdf yields nothing
    // and the script still succeeds, the count at the end catches it.
    ASSERT_EQ(json.status, 0) << json.output;
    PdfSourceDoc doc(NewFileStream(path, 0), password, false);
    ASSERT_TRUE(doc.usable);
    std::map<uint32_t, std::map<std::string, std::string>> strings;
    std::istringstream lines(json.output);
    int compared = 0;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
        // Four fields separated by tabs: the object number, the kind, the path of a string or the
        // flag of a stream, and the value in hex.
        ASSERT_EQ(f.size(), 4u) << line;
        const auto num = static_cast<uint32_t>(std::stoul(f[0]));
        SCOPED_TRACE("object " + f[0] + " " + f[2]);
        IPtr<IPdfObj> obj = doc.Resolve(num);
        ASSERT_TRUE(obj);
        if (f[1] == "S") {
            // An object's strings are collected at its first line and kept, since one object can
            // have many lines.
            if (!strings.count(num)) CollectStrings(obj, "", strings[num]);
            const auto it = strings[num].find(f[2]);
            ASSERT_NE(it, strings[num].end());
            // The field is the hex of qpdf's notation, so a byte string is unpacked twice:
            // "623a3461" becomes "b:4a", and SameString turns that into the byte 0x4A.
            EXPECT_TRUE(SameString(it->second, Unhex(f[3])));
        } else {
            auto s = DynamicIPtrCast<IPdfStreamObj>(obj);
            ASSERT_TRUE(s);
            std::string data = s->DataSize()
                                   ? std::string(reinterpret_cast<const char*>(s->DataPtr()), s->DataSize())
                                   : std::string();
            // Where qpdf decoded the body, so does the reader.
            if (f[2] == "0") data = DecodeStructureStream(s, data, ReaderDecodeCap());
            // Where the flag says qpdf left the filters in place, the stored bytes are compared,
            // decrypted but not decoded.
            EXPECT_EQ(data, Unhex(f[3]));
        }
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

TEST(EncryptedCorpus, AnalysisOpensWhatQpdfOpensAndReadsWhatQpdfReads) {
    ZORVA_NEED_CORPUS();
    const std::filesystem::path root = CorpusDir();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string rel = std::filesystem::relative(entry.path(), root).generic_string();
        if (entry.is_regular_file() && entry.path().extension() == ".pdf" &&
            IsEncryptionCase(entry.path().filename().string()))
            files.push_back(rel);
    }
    ASSERT_FALSE(files.empty());
    void* pdf = pdfNewPDF();
    for (const std::string& rel : files) {
        SCOPED_TRACE(rel);
        const std::string path = (root / rel).string();
        const std::string name = std::filesystem::path(rel).filename().string();
        const bool emptyOpens = QpdfAccepts(path, "");
        std::string opener;
        bool opensSomewhere = emptyOpens;
        for (const std::string& password : kPasswords) {
            SCOPED_TRACE("password '" + password + "'");
            const bool accepted = password.empty() ? emptyOpens : QpdfAccepts(path, password);
            // A password qpdf refuses is still expected to open the file when the empty one does,
            // because the reader tries the empty password as well.
            const bool expected = accepted || emptyOpens;
            if (accepted && opener.empty()) opener = password;
            opensSomewhere = opensSomewhere || accepted;
            // The one handle serves all files and passwords, so the log is cleared to make the
            // message read below belong to this call.
            pdfClearErrorLog(pdf);
            const int32_t id = pdfAnalyseFileA(pdf, path.c_str(), password.c_str());
            if (const Disagreement* known = Disagrees(name, password)) {
                // The check is reversed on purpose: once reader and qpdf agree, it fails and the
                // entry in the table has to go. The page count and message checks are skipped for
                // these pairs.
                EXPECT_NE(id != 0, expected) << known->reason;
                continue;
            }
            EXPECT_EQ(id != 0, expected);
            if (id != 0 && expected) {
                // If only the empty password opened the file, qpdf has to be asked with that one,
                // as it would refuse the password under test.
                EXPECT_EQ(pdfGetAnalysisInfoA(pdf, id, 1), QpdfPages(path, accepted ? password : ""));
                continue;
            }
            // An unexpected success has already failed above and leaves no message to compare.
            if (id != 0) continue;
            const char* message = pdfGetErrorMessage(pdf);
            EXPECT_EQ(std::string(message ? message : ""),
                      password.empty() ? "AnalyseFile: " + path + " needs a password!"
                                       : "AnalyseFile: the password does not open " + path + "!");
        }
        // Contents are compared once per file, with a password that qpdf accepts and on which the
        // two agree. A file that qpdf opens with none of the passwords is left out, since there
        // would be no JSON to compare with.
        if (opensSomewhere && !Disagrees(name, emptyOpens ? "" : opener))
            CompareWithQpdfJson(path, emptyOpens ? "" : opener);
    }
    pdfDeletePDF(pdf);
}

}  // namespace
