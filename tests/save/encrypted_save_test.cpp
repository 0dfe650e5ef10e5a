// Encrypted saves judged by independent readers: qpdf names the passwords,
// the revision, the method and /P; poppler opens the file with the user or
// the owner password and extracts its text; every reader refuses a wrong
// password. Expected /P values follow the restriction-mask rule
// (mask AND 0xF3C) XOR 0xFFFFFFFC, and fingerprint IDs come from hashlib.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "serializer/write_encrypt.h"
#include "support/handle_checks.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

// The text and title are the probes for the whole suite. NewSample puts them in, the readers must
// give them back with a password, and a raw search of the file must not find them. Both are plain
// ASCII, so a byte search through a file or a tool's output needs no decoding.
constexpr const char* kPageText = "Sealed words 4711";
constexpr const char* kTitle = "Quiet title";

// A set bit in the mask takes a right away, while a set bit in P grants it, hence the XOR. For
// mask 20 (4 | 16), 20 AND 0xF3C stays 0x14, and the XOR gives 0xFFFFFFE8, which is -24. Mask 0
// gives -4, and mask -1 gives 0xFFFFF0C0, or -3904. The arithmetic is unsigned and cast back at
// the end because qpdf prints P as a signed number.
int32_t ExpectedP(int32_t mask) {
    return static_cast<int32_t>((static_cast<uint32_t>(mask) & 0xF3Cu) ^ 0xFFFFFFFCu);
}

// The text travels as a command argument, so it can't hold a zero byte. os.fsencode turns the
// argument back into the bytes it was passed as, which matters for text that is not valid UTF-8,
// such as the Latin-1 bytes in the fingerprint test.
std::string Sha256Hex(const std::string& text) {
    // The system interpreter: a version manager's shim costs a second a call.
    static const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    const auto r =
        RunTool({python, "-c",
                 "import hashlib,os,sys;print(hashlib.sha256(os.fsencode(sys.argv[1])).hexdigest())", text});
    EXPECT_EQ(r.status, 0) << r.output;
    // A SHA-256 digest is 64 hex digits; the cut drops the newline that print adds.
    return r.output.substr(0, 64);
}

// A page of text and a title: a string in the Info dictionary, a string and
// a stream in the page content.
void* NewSample(const std::string& path, int32_t level = -1) {
    // The caller owns the returned handle and must delete it. An empty path leaves the document
    // without an output file, for exports that name the file later. The page is already closed on
    // return, so the caller can save at once.
    void* pdf = pdfNewPDF();
    EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    // The default of -1 leaves the library's own compression level untouched. Level 0 is for tests
    // that search the raw file, where only encryption may hide the text.
    if (level >= 0) pdfSetCompressionLevel(pdf, level);
    pdfSetDocInfoA(pdf, 5, kTitle);
    EXPECT_EQ(pdfAppend(pdf), -1);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 14);
    pdfWriteTextA(pdf, kPageText, 72, 720);
    EXPECT_EQ(pdfEndPage(pdf), -1);
    return pdf;
}

// The two routes differ in when the file is named: CloseFileEx seals a document that was created
// with its path, while EncryptPDF gets the path together with the passwords.
enum class Via { CloseFileEx, EncryptPDF };

// keyLen is a code from 0 to 5, not a number of bits; the table in the first test shows the
// revision each code leads to. A set bit in mask denies a right.
struct Setting {
    Via via;
    int32_t keyLen;
    std::string user, owner;
    int32_t mask;
};

bool Save(const std::string& path, const Setting& s, int32_t level = -1) {
    // Only the CloseFileEx route opens its file here. For EncryptPDF the document starts with an
    // empty path, since the export itself receives the target.
    void* pdf = NewSample(s.via == Via::CloseFileEx ? path : "", level);
    // The exports report success differently, -1 for pdfCloseFileEx and 1 for pdfEncryptPDFA, so
    // each result is compared with its own value before the two become one bool.
    const bool ok =
        s.via == Via::CloseFileEx
            ? pdfCloseFileEx(pdf, s.user.c_str(), s.owner.c_str(), static_cast<uint32_t>(s.keyLen), s.mask) ==
                  -1
            : pdfEncryptPDFA(pdf, path.c_str(), s.user.c_str(), s.owner.c_str(), s.keyLen, s.mask) == 1;
    // The message is read from the handle, so this has to come before the delete.
    EXPECT_TRUE(ok) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
    return ok;
}

// Password recovery makes qpdf retry a failing password in other encodings. Suppressing it means
// the password counts only exactly as given.
std::string ShowEncryption(const std::string& path, const std::string& password) {
    return RunTool(
               {"qpdf", "--show-encryption", "--suppress-password-recovery", "--password=" + password, path})
        .output;
}

void ExpectNotEncrypted(const std::string& path) {
    EXPECT_NE(RunTool({"qpdf", "--show-encryption", path}).output.find("File is not encrypted"),
              std::string::npos);
}

// Each code is saved by both routes, giving twelve files, k0.pdf to k11.pdf. Every file is opened
// by qpdf and poppler with its own passwords, then tried with wrong ones and with none.
TEST(EncryptedSave, EveryKeyLengthOpensWithItsPasswordsOnly) {
    struct Row {
        int32_t keyLen;
        int revision;
        const char* method;  // qpdf names the crypt filter's method only
    };
    // A null method skips the method check for codes 0 to 2. Codes 1 and 2 share one expectation,
    // as do 4 and 5.
    const Row rows[] = {{0, 2, nullptr}, {1, 3, nullptr}, {2, 3, nullptr},
                        {3, 4, "AESv2"}, {4, 6, "AESv3"}, {5, 6, "AESv3"}};
    testsupport::TempDir dir;
    int n = 0;
    for (const Row& row : rows) {
        for (Via via : {Via::CloseFileEx, Via::EncryptPDF}) {
            // The running number makes the passwords differ from file to file, so a password left
            // over from an earlier save could not open this one.
            const Setting s{via, row.keyLen, "reader" + std::to_string(n), "keeper" + std::to_string(n),
                            4 | 16};
            // The increment sits here, after both passwords have used the same n.
            const std::string path = dir.Path("k" + std::to_string(n++) + ".pdf");
            SCOPED_TRACE(path + " keyLen " + std::to_string(row.keyLen));
            ASSERT_TRUE(Save(path, s));

            const auto check = RunTool({"qpdf", "--check", "--password=" + s.user, path});
            EXPECT_EQ(check.status, 0) << check.output;
            EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
            const std::string asUser = ShowEncryption(path, s.user);
            // The newline in the searched text ends the number, so an expected -24 does not match
            // a printed -240.
            EXPECT_NE(asUser.find("R = " + std::to_string(row.revision) + "\n"), std::string::npos) << asUser;
            EXPECT_NE(asUser.find("P = " + std::to_string(ExpectedP(s.mask)) + "\n"), std::string::npos)
                << asUser;
            EXPECT_NE(asUser.find("User password = " + s.user + "\n"), std::string::npos) << asUser;
            if (row.method) {
                EXPECT_NE(asUser.find(std::string("stream encryption method: ") + row.method + "\n"),
                          std::string::npos)
                    << asUser;
                EXPECT_NE(asUser.find(std::string("string encryption method: ") + row.method + "\n"),
                          std::string::npos);
            }
            // The owner password must be recognised as such, not merely open the file.
            EXPECT_NE(ShowEncryption(path, s.owner).find("Supplied password is owner password"),
                      std::string::npos);
            // An encrypted file stays classic: no object streams.
            EXPECT_EQ(RunTool({"qpdf", "--password=" + s.user, "--show-xref", path})
                          .output.find("compressed; stream"),
                      std::string::npos);

            // The title is a string of the Info dictionary, sealed with its object's key.
            const auto info = RunTool({"pdfinfo", "-upw", s.user, path});
            // pdfinfo opens with the user password first; the title must come back readable, which
            // shows that strings are decrypted and not only streams.
            EXPECT_EQ(info.status, 0);
            EXPECT_TRUE(std::regex_search(info.output, std::regex(std::string("Title: +") + kTitle + "\n")))
                << info.output;
            // Poppler takes the owner password through its own option, so both entry paths are
            // tried.
            EXPECT_EQ(RunTool({"pdfinfo", "-opw", s.owner, path}).status, 0);
            // The page text lives in a content stream, so this covers streams where the title
            // covered strings.
            const auto text = RunTool({"pdftotext", "-upw", s.user, path, "-"});
            EXPECT_NE(text.output.find(kPageText), std::string::npos) << text.output;

            // With a user password set, the file must stay shut for a wrong password and also for
            // none at all. Each tool reports the refusal through a nonzero exit status, and
            // poppler is tried with the wrong word in both roles.
            EXPECT_NE(RunTool({"qpdf", "--check", "--password=wrong", path}).status, 0);
            EXPECT_NE(RunTool({"qpdf", "--check", path}).status, 0);
            EXPECT_NE(RunTool({"pdfinfo", "-upw", "wrong", path}).status, 0);
            EXPECT_NE(RunTool({"pdfinfo", "-opw", "wrong", path}).status, 0);
            EXPECT_NE(RunTool({"pdftotext", "-upw", "wrong", path, "-"}).status, 0);
        }
    }
}

// Each mask is saved with codes 1 and 4, an older and the newest revision, and P must be the same
// in both because ExpectedP does not look at the code.
TEST(EncryptedSave, RestrictionMaskBecomesP) {
    // Rights bits, all of them, none, a bit outside the rights, and a mix.
    const int32_t masks[] = {0, -1, 4, 8 | 32, 256 | 512 | 1024 | 2048, 0x1000 | 1, 0x7FFFF0C3};
    testsupport::TempDir dir;
    int n = 0;
    for (int32_t keyLen : {1, 4}) {
        for (int32_t mask : masks) {
            const std::string path = dir.Path("m" + std::to_string(n++) + ".pdf");
            SCOPED_TRACE("keyLen " + std::to_string(keyLen) + " mask " + std::to_string(mask));
            ASSERT_TRUE(Save(path, {Via::EncryptPDF, keyLen, "u", "o", mask}));
            EXPECT_TRUE(testsupport::RunTool({"qpdf", "--check", "--password=u", path}).status == 0);
            const std::string shown = ShowEncryption(path, "u");
            EXPECT_NE(shown.find("P = " + std::to_string(ExpectedP(mask)) + "\n"), std::string::npos)
                << shown;
            // Bits 4 and 8 of the mask are read back as qpdf's own words, which checks the meaning
            // of P and not only its number. For 8 | 32, printing stays allowed and modifying does
            // not.
            const bool print = !(mask & 4), modify = !(mask & 8);
            // The search text includes the colon and blank, so an expected "allowed" can't match
            // inside "not allowed".
            EXPECT_NE(shown.find(std::string("print low resolution: ") + (print ? "allowed" : "not allowed")),
                      std::string::npos);
            EXPECT_NE(shown.find(std::string("modify other: ") + (modify ? "allowed" : "not allowed")),
                      std::string::npos);
        }
    }
}

// The encryption object's text with its hexadecimal strings emptied and
// white space reduced to single blanks.
std::string EncryptDictShape(const std::string& file) {
    // The security handler's name finds the dictionary; the enclosing object is then the text
    // between the nearest " obj" line before it and the next "endobj" after it.
    const size_t at = file.find("/Filter /Standard");
    // An empty result matches no expected shape, so a file without encryption fails the
    // comparison.
    if (at == std::string::npos) return {};
    const size_t start = file.rfind(" obj\n", at);
    const size_t end = file.find("endobj", at);
    // The 5 is the length of " obj" plus its newline, so the text starts right after the object
    // header.
    std::string text = file.substr(start + 5, end - start - 5);
    // Only upper-case digits are emptied. A string in lower case would stay in the text and show
    // up as a difference.
    text = std::regex_replace(text, std::regex("<[0-9A-F]*>"), "<>");
    text = std::regex_replace(text, std::regex("\\s+"), " ");
    // White space is already down to single blanks, so at most one remains at each end.
    return std::regex_replace(text, std::regex("^ | $"), "");
}

// The hexadecimal string after prefix (a regular expression).
std::string Entry(const std::string& file, const std::string& prefix) {
    // The blank at the end of "/O " and "/U " keeps them from matching /OE and /UE. A missing
    // entry and an empty string both give an empty result, so callers that need a value must check
    // for that.
    std::smatch m;
    if (!std::regex_search(file, m, std::regex(prefix + "<([0-9A-F]*)>"))) return {};
    return m[1];
}

// The shapes are compared as whole texts, so the order of the keys counts as well as their values.
// Key material is random and is checked by length only.
TEST(EncryptedSave, DictionaryKeysIdentifierAndSealedContent) {
    const std::string cf = "/CF << /StdCF << /AuthEvent /DocOpen /CFM ";
    const std::string filters = " /StmF /StdCF /StrF /StdCF >>";
    // Mask 4 gives 0xFFFFFFF8, so every row expects /P -8.
    const std::string p = std::to_string(ExpectedP(4));
    struct Row {
        int32_t keyLen;
        std::string shape;
        size_t oHex;  // hex digits of /O and /U
    };
    // 64 hex digits are 32 bytes and 96 are 48, the longer /O and /U of revision 6. Only the rows
    // of revision 6 carry /UE, /OE and /Perms, and only the AES rows have a crypt filter.
    const Row rows[] = {
        {0, "<< /Filter /Standard /V 1 /R 2 /O <> /U <> /P " + p + " >>", 64},
        {1, "<< /Filter /Standard /V 2 /R 3 /O <> /U <> /P " + p + " /Length 128 >>", 64},
        {2, "<< /Filter /Standard /V 2 /R 3 /O <> /U <> /P " + p + " /Length 128 >>", 64},
        {3,
         "<< /Filter /Standard /V 4 /R 4 /O <> /U <> /P " + p + " /Length 128 " + cf +
             "/AESV2 /Length 16 >> >>" + filters,
         64},
        {4,
         "<< /Filter /Standard /V 5 /R 6 /O <> /U <> /P " + p + " /Length 256 /UE <> /OE <> /Perms <> " + cf +
             "/AESV3 /Length 32 >> >>" + filters,
         96},
        {5,
         "<< /Filter /Standard /V 5 /R 6 /O <> /U <> /P " + p + " /Length 256 /UE <> /OE <> /Perms <> " + cf +
             "/AESV3 /Length 32 >> >>" + filters,
         96},
    };
    testsupport::TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE("keyLen " + std::to_string(row.keyLen));
        const std::string path = dir.Path("d" + std::to_string(row.keyLen) + ".pdf");
        // Compression is off, so the searches for plain words below test the encryption and not
        // the deflating.
        ASSERT_TRUE(Save(path, {Via::CloseFileEx, row.keyLen, "u", "o", 4}, 0));
        const std::string file = testsupport::ReadFile(path);
        EXPECT_EQ(EncryptDictShape(file), row.shape);
        EXPECT_EQ(Entry(file, "/O ").size(), row.oHex);
        EXPECT_EQ(Entry(file, "/U ").size(), row.oHex);
        std::smatch id;
        // Both halves must be 16 bytes. ASSERT is used because the groups read next exist only
        // after a match.
        ASSERT_TRUE(std::regex_search(file, id, std::regex("/ID \\[<([0-9A-F]{32})> <([0-9A-F]{32})>\\]")));
        // For a file written for the first time, the permanent and the changing identifier are
        // equal.
        EXPECT_EQ(id[1], id[2]);
        EXPECT_NE(file.find("/Encrypt "), std::string::npos);
        // Uncompressed, the text and the title would be readable here.
        EXPECT_EQ(file.find("Sealed"), std::string::npos);
        EXPECT_EQ(file.find(kTitle), std::string::npos);
        EXPECT_EQ(RunTool({"qpdf", "--check", "--password=u", path}).status, 0);
    }
}

// Both files have the same content, passwords and mask, so entries that come out different can
// only owe it to values drawn anew for each save.
TEST(EncryptedSave, EverySaveDrawsNewKeysAndIdentifier) {
    testsupport::TempDir dir;
    const std::string a = dir.Path("a.pdf"), b = dir.Path("b.pdf");
    ASSERT_TRUE(Save(a, {Via::CloseFileEx, 4, "u", "o", 0}, 0));
    ASSERT_TRUE(Save(b, {Via::CloseFileEx, 4, "u", "o", 0}, 0));
    const std::string fa = testsupport::ReadFile(a), fb = testsupport::ReadFile(b);
    for (const char* key : {"/ID \\[", "/O ", "/U ", "/UE ", "/OE ", "/Perms "}) {
        SCOPED_TRACE(key);
        const std::string ea = Entry(fa, key), eb = Entry(fb, key);
        // Without this check, an entry missing from only one file would pass as a difference.
        EXPECT_FALSE(ea.empty());
        EXPECT_NE(ea, eb);
    }
}

// Two hashes are in play: the ID returned by the getter covers a fixed prefix plus the
// fingerprint, while the password that opens the file is the hash of the fingerprint alone.
TEST(EncryptedSave, FingerprintSealsWithItsHash) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("fp.pdf");
    // The 0xE9 bytes are not valid UTF-8 here, so any conversion on the way would change the hash
    // and fail the test.
    const std::string fingerprint = "host-7 \xE9t\xE9";
    void* pdf = NewSample(path);
    EXPECT_EQ(pdfEncryptWithFingerprintA(pdf, fingerprint.c_str()), 1);
    EXPECT_EQ(std::string(pdfGetEncryptionFingerprintA(pdf)),
              Sha256Hex("VidivTag.SealMarkerKey:" + fingerprint));
    const uint16_t* wide = pdfGetEncryptionFingerprintW(pdf);
    std::string narrowed;
    // The wide getter must give the same hex digits, one per 16-bit unit; a null pointer ends up
    // as an empty string and fails the comparison below.
    for (; wide && *wide; ++wide) narrowed += static_cast<char>(*wide);
    EXPECT_EQ(narrowed, Sha256Hex("VidivTag.SealMarkerKey:" + fingerprint));
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);

    // The file takes the hex digest itself as its password, 64 characters long.
    const std::string password = Sha256Hex(fingerprint);
    EXPECT_EQ(RunTool({"qpdf", "--check", "--password=" + password, path}).status, 0);
    const std::string shown = ShowEncryption(path, password);
    EXPECT_NE(shown.find("R = 6\n"), std::string::npos) << shown;
    // The request carries no mask, and the file must come out as if all restrictions were set:
    // ExpectedP(-1) is -3904.
    EXPECT_NE(shown.find("P = " + std::to_string(ExpectedP(-1)) + "\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Supplied password is owner password"), std::string::npos) << shown;
    EXPECT_NE(shown.find("print low resolution: not allowed"), std::string::npos);
    EXPECT_NE(shown.find("modify annotations: not allowed"), std::string::npos);
    // The text ": allowed" does not occur in ": not allowed", so one hit would mean a right was
    // left open.
    EXPECT_EQ(shown.find(": allowed"), std::string::npos) << shown;
    // The raw fingerprint must not open the file. Recovery is off so that qpdf tries these bytes
    // and no re-encoded variants.
    EXPECT_NE(RunTool({"qpdf", "--check", "--suppress-password-recovery", "--password=" + fingerprint, path})
                  .status,
              0);

    // An empty fingerprint still encrypts, but has no ID; the W form keeps low bytes.
    EXPECT_EQ(pdfEncryptWithFingerprintA(pdf, nullptr), 1);
    EXPECT_STREQ(pdfGetEncryptionFingerprintA(pdf), "");
    // The second unit is 0x162; its low byte is the letter b, so the expected ID is that of "ab".
    const uint16_t wideFingerprint[] = {'a', 0x100 + 'b', 0};
    EXPECT_EQ(pdfEncryptWithFingerprintW(pdf, wideFingerprint), 1);
    EXPECT_EQ(std::string(pdfGetEncryptionFingerprint(pdf)), Sha256Hex("VidivTag.SealMarkerKey:ab"));
    pdfDeletePDF(pdf);
}

TEST(EncryptedSave, ConformanceTargetsAndEncryption) {
    testsupport::TempDir dir;
    // With a stored PDF/A target the settings are refused, and a save that
    // asks for encryption fails rather than going out in the clear.
    {
        const std::string path = dir.Path("pdfa.pdf");
        void* pdf = NewSample("");
        // From here on a PDF/A target is stored in the handle, and the three requests that follow
        // must each return 0.
        ASSERT_EQ(pdfCheckConformance(pdf, 2, 0, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(pdfOpenOutputFileEncryptedA(pdf, dir.Path("never.pdf").c_str(), "u", "o", 4, 0), 0);
        EXPECT_EQ(pdfEncryptWithFingerprintA(pdf, "fp"), 0);
        EXPECT_EQ(pdfEncryptPDFA(pdf, path.c_str(), "u", "o", 4, 0), 0);
        EXPECT_FALSE(std::filesystem::exists(path));
        // The refusals must leave the document usable: the same handle now saves without
        // encryption, and the result must be readable without a password.
        ASSERT_EQ(pdfOpenOutputFileA(pdf, path.c_str()), -1);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        pdfDeletePDF(pdf);
        EXPECT_TRUE(testsupport::QpdfCheckClean(path));
        ExpectNotEncrypted(path);
        EXPECT_NE(RunTool({"pdftotext", path, "-"}).output.find(kPageText), std::string::npos);
    }
    // Storing a target afterwards switches encryption off; PDF/UA does not.
    // Version codes reach the targets too, e-invoice bits included.
    struct Row {
        std::string name;
        std::function<int32_t(void*)> store;
        bool encrypted;
    };
    // Each factory returns a function that reports success as 1, since pdfCheckConformance signals
    // it with 0 and pdfSetPDFVersion with a nonzero value. The loop can then compare every row
    // alike.
    const auto target = [](uint32_t code) {
        return [code](void* p) {
            return pdfCheckConformance(p, code, 0, nullptr, nullptr, nullptr) == 0 ? 1 : 0;
        };
    };
    const auto version = [](int32_t code) {
        return [code](void* p) { return pdfSetPDFVersion(p, code) ? 1 : 0; };
    };
    // The last two rows differ only in the added bit 0x10000: version 7 alone keeps the
    // encryption, and the same code with the bit turns it off.
    const Row rows[] = {{"pdfa2b", target(2), false},
                        {"invoice", target(4), false},
                        {"pdfx4", target(24), false},
                        {"pdfvt1", target(38), false},
                        {"pdfua1", target(41), true},
                        {"v-pdfa", version(18), false},
                        {"v-invoice", version(7 | 0x10000), false},
                        {"v-plain", version(7), true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.Path(row.name + ".pdf");
        void* pdf = NewSample("");
        // The order is the point of this loop: the encryption settings are accepted first and the
        // target is stored afterwards, before the save reads either.
        ASSERT_EQ(pdfOpenOutputFileEncryptedA(pdf, path.c_str(), "u", "o", 3, 0), -1);
        ASSERT_EQ(row.store(pdf), 1) << pdfGetErrorMessage(pdf);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        pdfDeletePDF(pdf);
        if (row.encrypted)
            EXPECT_NE(ShowEncryption(path, "u").find("User password = u\n"), std::string::npos);
        else
            ExpectNotEncrypted(path);
    }
}

// Codes outside the table fail the request (EncryptionRequests tests each
// export); pdfCloseFileEx without passwords and mask asks for no encryption,
// so it writes a plain file whatever the code.
TEST(EncryptedSave, NoPasswordsAndNoMaskAskForNoEncryption) {
    testsupport::TempDir dir;
    // One code is valid and one lies outside the table. With no passwords and mask 0, both must
    // give the same plain file, and a null owner password counts as empty.
    for (uint32_t code : {4u, 6u}) {
        const std::string path = dir.Path("plain.pdf");
        void* pdf = NewSample(path);
        ASSERT_EQ(pdfCloseFileEx(pdf, "", nullptr, code, 0), -1);
        pdfDeletePDF(pdf);
        ExpectNotEncrypted(path);
        EXPECT_TRUE(testsupport::QpdfCheckClean(path));
    }
}

// Encryption is requested only for the first document. The second is created and closed on the
// same handle with plain calls, yet must be sealed with the same settings.
TEST(EncryptedSave, SettingsLastForLaterSavesOfTheHandle) {
    testsupport::TempDir dir;
    const std::string first = dir.Path("first.pdf"), second = dir.Path("second.pdf");
    void* pdf = NewSample("");
    // The owner password is null, so the user password must later be recognised as the owner
    // password too.
    ASSERT_EQ(pdfOpenOutputFileEncryptedA(pdf, first.c_str(), "u", nullptr, 1, 0), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    ASSERT_EQ(pdfCreateNewPDFA(pdf, second.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);
    for (const std::string& path : {first, second}) {
        // An empty owner password takes the user password.
        const std::string shown = ShowEncryption(path, "u");
        // Key length code 1 leads to revision 3, for the second file just as for the first.
        EXPECT_NE(shown.find("R = 3\n"), std::string::npos) << path << shown;
        EXPECT_NE(shown.find("Supplied password is owner password"), std::string::npos) << shown;
    }
}

// Stands in for key setup that reports failure by its return value; the save then has only its own
// general message to log.
bool RefusingInit(zorva::PdfCryptState&, int32_t, const std::string&, const std::string&, int32_t,
                  const std::string&) {
    return false;
}

// Stands in for key setup that throws; the text of the exception must reach the log behind the
// name of the export.
bool DrawFailingInit(zorva::PdfCryptState&, int32_t, const std::string&, const std::string&, int32_t,
                     const std::string&) {
    throw std::runtime_error("no random bytes available");
}

TEST(EncryptedSave, KeysThatCannotBeMadeFailTheSave) {
    struct Row {
        zorva::SaveCryptInitFn init;
        const char* message;
    };
    const Row rows[] = {{RefusingInit, "CloseFileEx: The encryption could not be set up!"},
                        {DrawFailingInit, "CloseFileEx: no random bytes available"}};
    testsupport::TempDir dir;
    for (const Row& row : rows) {
        // The codes cover revisions 2, 4 and 6, so the failure is tried with three different kinds
        // of key setup.
        for (int32_t keyLen : {0, 3, 4}) {
            SCOPED_TRACE(std::string(row.message) + " keyLen " + std::to_string(keyLen));
            const std::string path = dir.Path("never.pdf");
            void* pdf = NewSample(path);
            // The replacement is set without a handle and so isn't tied to this document. It goes
            // in after the sample is built and must be taken out before the second save. Checks in
            // between use EXPECT, since a failing ASSERT would leave the test and keep it in place
            // for later tests.
            zorva::SetSaveCryptInitForTest(row.init);
            EXPECT_EQ(pdfCloseFileEx(pdf, "u", "o", static_cast<uint32_t>(keyLen), 0), 0);
            zorva::SetSaveCryptInitForTest(nullptr);
            // The log is read before the next save can add to it.
            EXPECT_EQ(testsupport::LastLogged(pdf).message, row.message);
            EXPECT_FALSE(std::filesystem::exists(path)) << "a file was written";
            // The document stays open: the next save, with working keys, succeeds.
            EXPECT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
            pdfDeletePDF(pdf);
            EXPECT_EQ(RunTool({"qpdf", "--check", "--password=u", path}).status, 0);
            // The path is shared by all rounds, and the next one starts by requiring that no file
            // is left there.
            std::remove(path.c_str());
        }
    }
}

}  // namespace

// Attachments are sealed as they stream out, with each cipher, whether
// deflated or not, and read back whole.
TEST(EncryptedSave, AttachmentsAreSealed) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("att.pdf");
    std::string data;
    // The multiplier scatters the numbers (0, 7919, 15838 and so on), so the rows don't simply
    // repeat. Each row has at least 7 bytes, which keeps i below 43000 and the product well inside
    // an int.
    for (int i = 0; data.size() < 300000; ++i) data += "row " + std::to_string(i * 7919 % 100003) + ";\n";
    for (const int32_t level : {0, 9}) {
        // Codes 2 and 5 are left out because the dictionary test expects the same entries for them
        // as for 1 and 4.
        for (const uint32_t code : {0u, 1u, 3u, 4u}) {
            // The sizes are an empty attachment, a small one and one of just over 300000 bytes.
            // The empty one still passes a valid pointer.
            for (const size_t size : {size_t{0}, size_t{3000}, data.size()}) {
                SCOPED_TRACE("level " + std::to_string(level) + " code " + std::to_string(code) + " size " +
                             std::to_string(size));
                void* pdf = NewSample(path, level);
                ASSERT_GT(pdfAttachFileExA(pdf, data.data(), static_cast<uint32_t>(size), "z.txt", "Zs"), 0);
                ASSERT_EQ(pdfCloseFileEx(pdf, "u", "o", code, 0), -1) << pdfGetErrorMessage(pdf);
                pdfDeletePDF(pdf);
                EXPECT_EQ(RunTool({"qpdf", "--check", "--password=u", path}).status, 0);
                const auto r = RunTool({"qpdf", "--password=u", "--show-attachment=z.txt", path});
                EXPECT_EQ(r.status, 0);
                // A plain truth check keeps a failure from printing the whole attachment; the size
                // read back is shown instead.
                EXPECT_TRUE(r.output == data.substr(0, size)) << r.output.size() << " bytes read back";
            }
        }
    }
}
