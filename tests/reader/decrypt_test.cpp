// Reading encrypted files: a plain fixture encrypted by qpdf in every
// method opens with its user and its owner password and yields the plain
// strings and streams back; damaged encryption data gives the handler's
// results without crashing.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "reader/pdf_fixture.h"
#include "reader/source_doc.h"
#include "reader/stream_decode.h"
#include "support/oracle.h"

namespace {

using zorva::CryptRefusal;
using zorva::IPtr;
using zorva::PdfSourceDoc;

const std::string kXmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">clear or not</x:xmpmeta>";
const std::string kContent = "0 0 m 100 100 l S\n";
// The length 8 has to be spelled out, because the fifth byte is zero and a string built from the
// bare literal would end after four bytes.
const std::string kSigContents = std::string("\x30\x82\x01\x02\x00\xff\x7f\x80", 8);
// Without the length 6 this would end after the two mark bytes, at the first zero.
const std::string kAuthor = std::string("\xFE\xFF\x00H\x00\xE9", 6);  // UTF-16 "Hé"

// A catalog with strings nested in arrays, a page with content, clear XMP,
// a signature dictionary and an information dictionary with a hex string.
std::string PlainFile() {
    // Writes a PDF hex string in capitals. The loop takes unsigned bytes, so 0x82 gives the
    // indexes 8 and 2; a signed char would shift to a negative index.
    auto hex = [](const std::string& s) {
        static const char* d = "0123456789ABCDEF";
        std::string out = "<";
        for (unsigned char c : s) out += {d[c >> 4], d[c & 15]};
        return out + ">";
    };
    // The bodies refer to each other by their place in this list, the catalog being object 1 and
    // the information dictionary object 7. A body inserted in the middle shifts every later number
    // and the references have to follow. Each /Length is taken from the constant it describes, so
    // the two texts can change freely.
    return fixture::BuildPdf(
               {"<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R /Perms << /DocMDP 6 0 R >>"
                " /Labels [(one) <74776F> [(nested)]] >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 300] >>",
                "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
                "<< /Length " + std::to_string(kContent.size()) + " >>\nstream\n" + kContent + "\nendstream",
                "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(kXmp.size()) + " >>\nstream\n" +
                    kXmp + "\nendstream",
                "<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [0 10 20 30] /Contents " +
                    hex(kSigContents) + " /Name (Signer Name) /M (D:20240101120000Z) >>",
                "<< /Title (Hello title) /Author " + hex(kAuthor) + " >>"},
               "/Info 7 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]")
        .bytes;
}

// The plain fixture encrypted by qpdf: qpdf options before --encrypt, then
// the key length and the options of that method.
std::string Encrypted(const std::vector<std::string>& before, const std::string& user,
                      const std::string& owner, const std::vector<std::string>& method) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("plain.pdf"), PlainFile());
    // qpdf counts RC4 as weak and wants this option before it writes such a file. It is passed for
    // the AES methods as well, so that one command line serves the whole table.
    std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto"};
    argv.insert(argv.end(), before.begin(), before.end());
    argv.insert(argv.end(), {"--encrypt", user, owner});
    argv.insert(argv.end(), method.begin(), method.end());
    // The "--" closes the encryption block opened by --encrypt; only after it does qpdf read the
    // input and output names again.
    argv.insert(argv.end(), {"--", dir.Path("plain.pdf"), dir.Path("enc.pdf")});
    const testsupport::ToolResult r = testsupport::RunTool(argv);
    // A function that returns a value cannot use the ASSERT macros, so a failed run is recorded
    // here, with the tool's output, and the function goes on to read the result.
    EXPECT_EQ(r.status, 0) << r.output;
    return testsupport::ReadFile(dir.Path("enc.pdf"));
}

std::string Str(PdfSourceDoc& doc, const IPtr<zorva::IPdfDict>& dict, const std::string& key) {
    return zorva::PdfGetStr(doc.DerefKey(dict, key));
}

std::string StreamData(PdfSourceDoc& doc, const IPtr<zorva::IPdfObj>& obj) {
    auto s = zorva::DynamicIPtrCast<zorva::IPdfStreamObj>(doc.Deref(obj));
    // The marker differs from every text the callers expect, so a missing stream shows up as a
    // failed comparison and is not mistaken for an empty one.
    if (!s) return "<no stream>";
    // The pointer is used only when there are bytes behind it; an empty stream gives an empty
    // string.
    std::string raw =
        s->DataSize() ? std::string(reinterpret_cast<const char*>(s->DataPtr()), s->DataSize()) : "";
    return zorva::DecodeStructureStream(s, raw, zorva::ReaderDecodeCap());
}

// Everything the fixture holds, read back through the reader.
void ExpectPlainContent(PdfSourceDoc& doc) {
    using namespace zorva;
    // A failed ASSERT leaves only this function, not the calling test. The ASSERTs stand before
    // the lines that dereference what they check.
    ASSERT_TRUE(doc.usable);
    EXPECT_TRUE(doc.encrypted);
    IPtr<IPdfDict> catalog = doc.Catalog();
    ASSERT_TRUE(catalog);
    auto labels = DynamicIPtrCast<IPdfArray>(doc.DerefKey(catalog, "Labels"));
    ASSERT_TRUE(labels && labels->Count() == 3);
    EXPECT_EQ(PdfGetStr(labels->Items(0)), "one");
    // Stored in the fixture as <74776F>, the hex form of "two", so the array covers a literal, a
    // hex and a nested string.
    EXPECT_EQ(PdfGetStr(labels->Items(1)), "two");
    auto nested = DynamicIPtrCast<IPdfArray>(labels->Items(2));
    ASSERT_TRUE(nested && nested->Count() == 1);
    EXPECT_EQ(PdfGetStr(nested->Items(0)), "nested");
    IPtr<IPdfDict> info = doc.DerefDict(doc.Trailer()->Get("Info"));
    EXPECT_EQ(Str(doc, info, "Title"), "Hello title");
    EXPECT_EQ(Str(doc, info, "Author"), kAuthor);
    // A signature keeps /Contents as stored; its other strings decrypt.
    IPtr<IPdfDict> sig = doc.DerefDict(doc.DerefDict(catalog->Get("Perms"))->Get("DocMDP"));
    ASSERT_TRUE(sig);
    EXPECT_EQ(Str(doc, sig, "Contents"), kSigContents);
    EXPECT_EQ(Str(doc, sig, "Name"), "Signer Name");
    EXPECT_EQ(Str(doc, sig, "M"), "D:20240101120000Z");
    // The same text is expected whether the method encrypts the metadata or leaves it clear, so a
    // reader that decrypts clear metadata fails here too.
    EXPECT_EQ(StreamData(doc, catalog->Get("Metadata")), kXmp);
    std::string content;
    ASSERT_TRUE(doc.GetPageContentDecoded(0, content));
    EXPECT_EQ(content, kContent);
}

// Cross-reference streams are stored in clear: each one read as an object
// holds rows of its /W widths for every entry its /Index (or /Size) names.
void ExpectClearXRefStreams(PdfSourceDoc& doc) {
    using namespace zorva;
    for (const auto& [num, entry] : doc.XRef()->entries) {
        auto s = DynamicIPtrCast<IPdfStreamObj>(doc.Resolve(num));
        // A file without cross-reference streams passes through this loop with nothing to check.
        if (!s || PdfGetName(s->Get("Type")) != "XRef") continue;
        int64_t row = 0, rows = 0;
        auto w = DynamicIPtrCast<IPdfArray>(s->Get("W"));
        // Widths of [1 2 1], for example, make rows of 4 bytes. Without /W the row stays 0, which
        // the check on the product below reports.
        for (int32_t i = 0; w && i < w->Count(); ++i) row += PdfGetInt(w->Items(i), 0);
        // /Index holds pairs of first number and count, so the counts sit at the odd places: [0 5
        // 10 3] gives 5 + 3 = 8 rows, or 32 bytes at 4 bytes a row.
        if (auto index = DynamicIPtrCast<IPdfArray>(s->Get("Index")))
            for (int32_t i = 1; i < index->Count(); i += 2) rows += PdfGetInt(index->Items(i), 0);
        else
            rows = PdfGetInt(s->Get("Size"), 0);
        // Keeps the size comparison from passing on 0 == 0 when the widths or counts are missing
        // and the data is empty.
        EXPECT_GT(row * rows, 0);
        EXPECT_EQ(static_cast<int64_t>(StreamData(doc, s).size()), row * rows) << "object " << num;
    }
}

// One row of the method table. Encrypted() puts the first list ahead of --encrypt and the second
// after the two passwords, so the second has to begin with the key length.
struct Method {
    const char* name;
    std::vector<std::string> before;  // qpdf options outside the encryption block
    std::vector<std::string> method;
};

// The empty-password test picks rows 1, 2 and 5 by index, one each of RC4, AES-128 and AES-256.
// Add new rows at the end, or adjust those indexes.
const std::vector<Method> kMethods = {
    {"RC4 40-bit, revision 2", {}, {"40"}},
    {"RC4 128-bit, revision 3", {}, {"128", "--use-aes=n"}},
    {"AES-128, revision 4", {}, {"128", "--use-aes=y"}},
    {"AES-128 with clear metadata", {}, {"128", "--use-aes=y", "--cleartext-metadata"}},
    {"RC4 128-bit in object streams", {"--object-streams=generate"}, {"128", "--use-aes=n", "--force-V4"}},
    {"AES-256, revision 6", {}, {"256"}},
    {"AES-256 with clear metadata", {}, {"256", "--cleartext-metadata"}},
    {"AES-256 in object streams", {"--object-streams=generate"}, {"256"}},
};

// Each of the eight methods is opened four times, with two passwords and both settings of the skip
// flag, and refused twice.
TEST(Decrypt, EveryMethodOpensWithUserOrOwnerPasswordAndYieldsThePlainObjects) {
    for (const Method& m : kMethods) {
        SCOPED_TRACE(m.name);
        const std::string bytes = Encrypted(m.before, "user", "owner", m.method);
        // qpdf reads what it wrote with the user password.
        testsupport::TempDir dir;
        testsupport::WriteFile(dir.Path("e.pdf"), bytes);
        // Shows that the file itself is sound before the reader sees it, so a later failure points
        // to the reader.
        ASSERT_EQ(testsupport::RunTool({"qpdf", "--check", "--password=user", dir.Path("e.pdf")}).status, 0);
        for (const char* password : {"user", "owner"}) {
            // The empty password does not open these files, so skipping it must make no difference
            // to the result.
            for (bool skipEmpty : {false, true}) {
                SCOPED_TRACE(std::string(password) + (skipEmpty ? ", empty password skipped" : ""));
                PdfSourceDoc doc(fixture::Mem(bytes), password, skipEmpty);
                ExpectPlainContent(doc);
                EXPECT_EQ(doc.cryptRefusal, CryptRefusal::None);
                ExpectClearXRefStreams(doc);
            }
        }
        struct Refused {
            const char* password;
            CryptRefusal refusal;
        };
        // No password and a wrong one are refused for different reasons, and a caller can tell
        // from the reason whether to ask or to ask again.
        for (const Refused& r :
             {Refused{"", CryptRefusal::NeedsPassword}, Refused{"wrong", CryptRefusal::WrongPassword}}) {
            PdfSourceDoc doc(fixture::Mem(bytes), r.password, false);
            EXPECT_FALSE(doc.usable);
            EXPECT_TRUE(doc.encrypted);
            EXPECT_EQ(doc.cryptRefusal, r.refusal);
            // A refused document must hand out no objects at all, not even undecrypted ones.
            EXPECT_FALSE(doc.Resolve(1));
        }
    }
}

// With an empty user password the file opens without one, and whatever
// password the caller gives, since the empty one is tried first.
TEST(Decrypt, AnEmptyUserPasswordOpensWithoutPassword) {
    for (const Method& m : {kMethods[1], kMethods[2], kMethods[5]}) {
        SCOPED_TRACE(m.name);
        const std::string bytes = Encrypted(m.before, "", "owner", m.method);
        for (const char* password : {"", "anything", "owner"}) {
            PdfSourceDoc doc(fixture::Mem(bytes), password, false);
            ExpectPlainContent(doc);
        }
        // Told to skip it, the empty password is still tried as the one given.
        PdfSourceDoc skipped(fixture::Mem(bytes), "", true);
        ExpectPlainContent(skipped);
    }
}

// One edit of an encrypted file: from is replaced by to, padded with blanks
// so that every offset stays right.
std::string Edit(std::string bytes, const std::string& from, const std::string& to) {
    // Only the first occurrence is changed, so the text searched for has to be specific enough to
    // hit the intended entry.
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_LE(to.size(), from.size());
    // The two checks above only record a failure; this return keeps replace() from being called
    // with npos, which would throw.
    if (at == std::string::npos || to.size() > from.size()) return bytes;
    // For a reference such as "/Encrypt 12 0 R", 15 characters, the 11 of "/Encrypt 42" are
    // followed by 4 blanks. Blanks that land inside a hex string do no harm, since PDF ignores
    // white space there.
    return bytes.replace(at, from.size(), to + std::string(from.size() - to.size(), ' '));
}

// The hex text of entry key in the file's encryption dictionary.
std::string EntryHex(const std::string& bytes, const std::string& key) {
    std::smatch m;
    // The blank and bracket straight after the key keep "/U" from matching "/UE". They also pass
    // over the catalog's "/Perms <<", where a second bracket follows instead of hex digits.
    const std::regex re("/" + key + " <([0-9a-fA-F]*)>");
    return std::regex_search(bytes, m, re) ? m[1].str() : std::string();
}

TEST(Decrypt, DamagedEncryptionDataGivesTheHandlersResults) {
    const std::string aes128 = Encrypted({}, "user", "owner", {"128", "--use-aes=y"});
    const std::string aes256 = Encrypted({}, "user", "owner", {"256"});
    std::smatch ref;
    ASSERT_TRUE(std::regex_search(aes256, ref, std::regex("/Encrypt \\d+ 0 R")));
    const std::string encryptRef = ref[0].str();
    const std::string u6 = EntryHex(aes256, "U"), o6 = EntryHex(aes256, "O"), ue6 = EntryHex(aes256, "UE");
    const std::string u4 = EntryHex(aes128, "U"), o4 = EntryHex(aes128, "O");
    // These sizes are in hex digits: 48 bytes for /U of revision 6, then 32 bytes each for its /UE
    // and for /U of revision 4. They also catch an entry that EntryHex did not find, and the cuts
    // below count on them.
    ASSERT_EQ(u6.size(), 96u);
    ASSERT_EQ(ue6.size(), 64u);
    ASSERT_EQ(u4.size(), 64u);
    // A longer /UE needs room: the dictionary is written again in short
    // form, its crypt filter without the optional entries.
    const size_t dictAt =
        aes256.find("<<", aes256.find("\n" + encryptRef.substr(9, encryptRef.size() - 10) + "obj"));
    const size_t dictEnd = aes256.find("\nendobj", dictAt);
    ASSERT_NE(dictEnd, std::string::npos);
    // The 32 zeros add 16 bytes to the 32 of /UE. The new dictionary must not be longer than the
    // old one, or Edit reports a failure and returns the file unchanged.
    const std::string ue48 =
        Edit(aes256, aes256.substr(dictAt, dictEnd - dictAt),
             "<< /Filter /Standard /V 5 /R 6 /P -4 /O <" + o6 + "> /U <" + u6 + "> /OE <" +
                 EntryHex(aes256, "OE") + "> /UE <" + ue6 + std::string(32, '0') + "> /Perms <" +
                 EntryHex(aes256, "Perms") + "> /CF<</StdCF<</CFM/AESV3>>>>/StmF/StdCF/StrF/StdCF >>");
    struct Case {
        const char* name;
        std::string bytes;
        const char* password;
        bool usable;
        CryptRefusal refusal;
    };
    // The cuts leave 40 of 48 bytes in the AES-256 entries, and 15 of /U and 16 of /O in the
    // AES-128 ones. The results differ by what each password needs: with AES-256 the user password
    // does without /O and the owner password without /UE, while with AES-128 the file key is
    // computed from /O as well, so a short one defeats even the right user password.
    const std::vector<Case> cases = {
        {"/Encrypt not a dictionary", Edit(aes256, encryptRef, "/Encrypt 42"), "user", false,
         CryptRefusal::Damaged},
        {"another handler", Edit(aes256, "/Filter /Standard", "/Filter /OtherSec"), "user", false,
         CryptRefusal::OtherHandler},
        {"V 4 naming AES-256", Edit(aes128, "/CFM /AESV2", "/CFM /AESV3"), "user", false,
         CryptRefusal::UnsupportedMethod},
        {"R 7 hashes as R 6", Edit(aes256, "/R 6", "/R 7"), "user", true, CryptRefusal::None},
        {"short /U, AES-256", Edit(aes256, u6, u6.substr(0, 80)), "user", false, CryptRefusal::Damaged},
        {"short /U, AES-128", Edit(aes128, u4, u4.substr(0, 30)), "user", false, CryptRefusal::Damaged},
        {"short /O, AES-256 user", Edit(aes256, o6, o6.substr(0, 80)), "user", true, CryptRefusal::None},
        {"short /O, AES-256 owner", Edit(aes256, o6, o6.substr(0, 80)), "owner", false,
         CryptRefusal::WrongPassword},
        {"short /O, AES-128", Edit(aes128, o4, o4.substr(0, 32)), "user", false, CryptRefusal::WrongPassword},
        {"/UE of 48 bytes, user", ue48, "user", false, CryptRefusal::WrongPassword},
        {"/UE of 48 bytes, owner", ue48, "owner", true, CryptRefusal::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfSourceDoc doc(fixture::Mem(c.bytes), c.password, false);
        EXPECT_TRUE(doc.encrypted);
        // The edits keep every offset, so the result has to come from the encryption data and not
        // from a repair of the file.
        EXPECT_FALSE(doc.repaired);
        EXPECT_EQ(doc.usable, c.usable);
        EXPECT_EQ(doc.cryptRefusal, c.refusal);
        // Damage that leaves the document usable must not cost any of its content either.
        if (c.usable) ExpectPlainContent(doc);
    }

    // The encryption dictionary itself comes back as stored.
    PdfSourceDoc doc(fixture::Mem(aes256), "user", false);
    // Conversion stops at the first blank, so "12 0 R" gives 12.
    const int objNum = std::stoi(encryptRef.substr(9));
    auto enc = zorva::DynamicIPtrCast<zorva::IPdfDict>(doc.Resolve(static_cast<uint32_t>(objNum)));
    ASSERT_TRUE(enc);
    std::string u;
    // Turns the 96 hex digits into the 48 bytes that the reader should return. Running them
    // through the cipher like other strings would change them.
    for (size_t i = 0; i < u6.size(); i += 2)
        u.push_back(static_cast<char>(std::stoi(u6.substr(i, 2), nullptr, 16)));
    EXPECT_EQ(zorva::PdfGetStr(enc->Get("U")), u);
}

// AES strings the cipher cannot undo come back empty, never as raw bytes;
// the same construction with right padding gives the text.
TEST(Decrypt, ShortOrBadlyPaddedAesDataComesBackEmpty) {
    const std::string bytes = Encrypted({}, "", "owner", {"256"});
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("e.pdf"), bytes);
    // The test needs the file key itself to encrypt strings of its own, and qpdf prints it in hex.
    const std::string shown =
        testsupport::RunTool({"qpdf", "--show-encryption", "--show-encryption-key", dir.Path("e.pdf")})
            .output;
    std::smatch key;
    ASSERT_TRUE(std::regex_search(shown, key, std::regex("Encryption key = ([0-9a-f]{64})"))) << shown;
    std::smatch title;
    // "Hello title" has 11 bytes and is padded to one block of 16; with the 16 bytes of the
    // initialization vector in front that makes 32 bytes, or 64 digits. This is the room each
    // replacement has.
    ASSERT_TRUE(std::regex_search(bytes, title, std::regex("/Title <([0-9a-f]{64})>")));
    const std::string iv = "000102030405060708090a0b0c0d0e0f";
    // One block under the file key by openssl, with the last byte as given.
    auto block = [&](const std::string& plain) {
        testsupport::WriteFile(dir.Path("in"), plain);
        const testsupport::ToolResult r =
            testsupport::RunTool({"openssl", "enc", "-aes-256-cbc", "-nopad", "-K", key[1].str(), "-iv", iv,
                                  "-in", dir.Path("in"), "-out", dir.Path("out")});
        EXPECT_EQ(r.status, 0) << r.output;
        std::string hex = iv;
        for (unsigned char c : testsupport::ReadFile(dir.Path("out"))) {
            static const char* d = "0123456789abcdef";
            hex += {d[c >> 4], d[c & 15]};
        }
        return hex;
    };
    struct Case {
        const char* name;
        std::string hex;
        std::string title;
    };
    // Valid padding bytes run from 1 to 16, so 0 and 17 fall just outside. In the fourth case the
    // last byte claims three bytes of 3, but the first of them is 1. The 30 digits of the first
    // case are 15 bytes, too few even for the vector.
    const std::vector<Case> cases = {
        {"15 bytes", std::string(30, 'a'), ""},
        {"padding byte 0", block(std::string("fifteen bytes!!") + '\0'), ""},
        {"padding byte 17", block(std::string("fifteen bytes!!") + '\x11'), ""},
        {"padding bytes that disagree", block(std::string("fourteen byte") + "\x01\x03\x03"), ""},
        {"right padding", block(std::string("fifteen bytes!!") + '\x01'), "fifteen bytes!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfSourceDoc doc(fixture::Mem(Edit(bytes, title[1].str(), c.hex)), "", false);
        // A bad string empties only itself; the document still opens.
        ASSERT_TRUE(doc.usable);
        EXPECT_EQ(Str(doc, doc.DerefDict(doc.Trailer()->Get("Info")), "Title"), c.title);
    }
}

}  // namespace
