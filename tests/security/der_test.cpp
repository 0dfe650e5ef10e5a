/*
 * Checks the DER helpers byte by byte against fixed tables: the writers, the BER to DER
 * conversion, the total length, the ordering and the time formats. The helpers take and return
 * plain byte strings, so the tables can state input and result directly, with bytes compared in
 * hex to keep failures readable. An empty result is how the converter, the UTCTime writer and the
 * two time formatters refuse input. The last test joins the parts by converting a real signature
 * from openssl and having openssl verify the result.
 */
#include "security/der.h"

#include <gtest/gtest.h>

#include <string>

#include "support/hex.h"
#include "support/oracle.h"

using testsupport::FromHex;
using testsupport::ToHex;

namespace {

// Lengths up to 127 take one byte. From 128 on, the first byte is 0x80 plus the count of length
// bytes that follow, high byte first: 256 becomes 82 01 00.
TEST(DerWriters, ExactBytes) {
    struct Case {
        const char* what;
        // Integers lose their leading zeros but get one back if the top bit is set, since 80 alone
        // would be negative: 00 00 80 gives 02 02 00 80. An OID's first two parts share a number,
        // 40 times the first plus the second, so 1.2 becomes 42, or 2a.
        std::string got;
        // Empty in the last rows, where the time is refused. Three of those have the right 13
        // characters, so it is the missing Z, the offset or the letter that rules them out, not
        // the length.
        std::string hex;
    } cases[] = {
        {"len 0", zorva::DerLen(0), "00"},
        {"len 127", zorva::DerLen(127), "7f"},
        {"len 128", zorva::DerLen(128), "8180"},
        {"len 256", zorva::DerLen(256), "820100"},
        {"len 65536", zorva::DerLen(65536), "83010000"},
        {"len 2^63", zorva::DerLen(1ull << 63), "888000000000000000"},
        {"null", zorva::DerNull(), "0500"},
        {"seq", zorva::DerSeq(FromHex("0500")), "30020500"},
        {"set", zorva::DerSet(""), "3100"},
        {"octet", zorva::DerOctet("ab"), "04026162"},
        {"context primitive", zorva::DerContext(1, "x", false), "810178"},
        {"context constructed", zorva::DerContext(0, "", true), "a000"},
        {"context number masked", zorva::DerContext(0x23, "", false), "8300"},
        {"oid signing attr", zorva::DerOidFromDotted("1.2.840.113549.1.9.3"), "06092a864886f70d010903"},
        {"oid 1.2", zorva::DerOidFromDotted("1.2"), "06012a"},
        {"oid one part", zorva::DerOidFromDotted("7"), "0600"},
        {"oid empty", zorva::DerOidFromDotted(""), "0600"},
        {"oid stray chars and empty parts", zorva::DerOidFromDotted("1..x2"), "06012a"},
        {"oid sha256", zorva::DerOidFromDotted("2.16.840.1.101.3.4.2.1"), "0609608648016503040201"},
        {"int 00 00 80", zorva::DerIntFromBytes(FromHex("000080")), "02020080"},
        {"int empty", zorva::DerIntFromBytes(""), "020100"},
        {"int zeros", zorva::DerIntFromBytes(FromHex("0000")), "020100"},
        {"int 7f", zorva::DerIntFromBytes(FromHex("7f")), "02017f"},
        {"utc ok", zorva::DerUtcTime("260101120000Z"), "170d" + ToHex("260101120000Z")},
        {"utc four-digit year", zorva::DerUtcTime("20260101120000Z"), ""},
        {"utc offset", zorva::DerUtcTime("2601011200+01"), ""},
        {"utc no Z", zorva::DerUtcTime("2601011200000"), ""},
        {"utc letter", zorva::DerUtcTime("26010112000AZ"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ToHex(c.got), c.hex) << c.what;
}

// Hundreds of content bytes make a long-form length.
TEST(DerWriters, LongContentTakesLongForm) {
    // 300 is 0x012c, which needs two length bytes: 30 82 01 2c. Four header bytes and 300 of
    // content make 304.
    const std::string content(300, 'a');
    EXPECT_EQ(ToHex(zorva::DerSeq(content).substr(0, 4)), "3082012c");
    EXPECT_EQ(zorva::DerSeq(content).size(), 304u);
}

// Wraps a NULL in the given number of sequences, each new one around the whole result so far.
// Counting the outermost element as depth 0, the NULL ends up at depth equal to levels.
std::string Nested(int levels) {
    std::string der = FromHex("0500");
    for (int i = 0; i < levels; ++i) der = zorva::DerSeq(der);
    return der;
}

// An indefinite length, 80, is replaced by the real one and its 00 00 end marker is dropped: 30 80
// 02 01 05 00 00 becomes 30 03 02 01 05. Definite lengths that are merely longer than needed stay
// as they are, and so do strings split into segments.
TEST(BerToDer, Table) {
    struct Case {
        const char* what;
        std::string in;
        // Shrinking a child changes its parents as well: in the row with a definite outer
        // sequence, the inner set loses two bytes and the outer length falls from 9 to 7.
        // Malformed input gives an empty string, never a partial result.
        std::string want;
    } cases[] = {
        {"indefinite sequence",
         FromHex("3080020105"
                 "0000"),
         FromHex("3003020105")},
        {"nested indefinite",
         FromHex("3080"
                 "3080020101"
                 "0000"
                 "040100"
                 "0000"),
         FromHex("30083003020101040100")},
        {"definite unchanged, wide lengths kept",
         FromHex("30820004"
                 "02810105"
                 "00"),
         FromHex("3082000402810105")},
        {"constructed string segments kept", FromHex("24800401610401620000"), FromHex("2406040161040162")},
        {"trailing zeros dropped",
         FromHex("3003020105"
                 "000000"),
         FromHex("3003020105")},
        {"outer definite, inner indefinite",
         FromHex("3009"
                 "31800201010000"
                 "0500"),
         FromHex("3007"
                 "3103020101"
                 "0500")},
        {"primitive indefinite", FromHex("04800000"), ""},
        {"truncated", FromHex("300502010"), ""},
        {"truncated content", FromHex("30050201"), ""},
        {"no end marker", FromHex("3080020105"), ""},
        {"five length bytes",
         FromHex("30850000000001"
                 "00"),
         ""},
        {"zero length bytes", FromHex("3080"), ""},
        {"long form zero count", FromHex("308000"), ""},
        {"child overruns parent",
         FromHex("3003020205"
                 "00"),
         ""},
        {"one byte", FromHex("30"), ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ToHex(zorva::BerToDer(c.in)), ToHex(c.want)) << c.what;
}

TEST(BerToDer, DepthLimit) {
    // 65 levels: the innermost element sits at depth 64, which is allowed.
    const std::string ok = Nested(64);
    // Every length in this input is already definite, so the output must equal it exactly.
    EXPECT_EQ(zorva::BerToDer(ok), ok);
    EXPECT_EQ(zorva::BerToDer(Nested(65)), "");
    // 66 levels of indefinite sequences.
    std::string deep;
    // The innermost of the 66 sequences sits at depth 65, one past the limit, though it holds
    // nothing. The limit has to apply to indefinite lengths as well.
    for (int i = 0; i < 66; ++i) deep += FromHex("3080");
    for (int i = 0; i < 66; ++i) deep += FromHex("0000");
    EXPECT_EQ(zorva::BerToDer(deep), "");
}

TEST(DerTotalLen, Table) {
    // Four header bytes that announce 256 of content, so a complete element measures 260.
    const std::string header = FromHex("30820100");
    struct Case {
        const char* what;
        std::string in;
        // A long form that claims more than is there is cut to the input's size, but a short form
        // is taken at its word: 30 05 gives 7 from two bytes. Callers must therefore not assume
        // the result lies within the input. A header that cannot be used gives the input's size.
        uint64_t want;
    } cases[] = {
        {"whole", header + std::string(256, 'x'), 260},
        {"short content", header + std::string(100, 'x'), 104},
        {"short form claims more", FromHex("3005"), 7},
        {"not a sequence", FromHex("310100"), 3},
        {"one byte", FromHex("30"), 1},
        {"indefinite", FromHex("30800000"), 4},
        {"five length bytes", FromHex("30850000000001"), 7},
        {"missing length bytes", FromHex("308301"), 3},
        {"trailing bytes",
         FromHex("30020500"
                 "0000"),
         4},
    };
    for (const Case& c : cases) EXPECT_EQ(zorva::DerTotalLen(c.in), c.want) << c.what;
}

// Compares byte by byte, and a string that is the beginning of another comes first. Bytes count as
// unsigned: with signed ones 80 would sort before 7f. Equal strings are not less, as a sort
// requires.
TEST(DerLess, Table) {
    struct Case {
        std::string a, b;
        bool less;
    } cases[] = {
        {FromHex("3101"), FromHex("310100"), true},
        {FromHex("310100"), FromHex("3101"), false},
        {FromHex("30ff"), FromHex("3100"), true},
        {FromHex("3100"), FromHex("30ff"), false},
        {FromHex("3101"), FromHex("3101"), false},
        {FromHex("80"), FromHex("7f"), false},
        {"", FromHex("00"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zorva::DerLess(c.a, c.b), c.less) << ToHex(c.a) << " " << ToHex(c.b);
}

TEST(DerTimes, Table) {
    struct Case {
        // Seconds since 1970 in UTC. Negative values must round down to the day before: -1 is
        // 23:59:59 on 31 December 1969.
        int64_t t;
        // The two-digit year can only stand for 1950 to 2049, so times outside are refused with an
        // empty string. The rows sit one second on either side of both ends.
        const char* cms;
        // With four digits the range is year 0 to 9999. The two INT64 rows make sure that extreme
        // values are turned down without overflowing on the way.
        const char* pdf;
    } cases[] = {
        {0, "700101000000Z", "D:19700101000000Z"},
        {-1, "691231235959Z", "D:19691231235959Z"},
        {951782400, "000229000000Z", "D:20000229000000Z"},  // leap day of a century leap year
        {2524608000, "", "D:20500101000000Z"},              // 2050-01-01
        {2524607999, "491231235959Z", "D:20491231235959Z"},
        {-631152000, "500101000000Z", "D:19500101000000Z"},  // 1950-01-01
        {-631152001, "", "D:19491231235959Z"},
        {-62167219200, "", "D:00000101000000Z"},  // year 0
        {-62167219201, "", ""},                   // before year 0
        {253402300799, "", "D:99991231235959Z"},  // last second of 9999
        {253402300800, "", ""},
        {INT64_MIN, "", ""},
        {INT64_MAX, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zorva::FormatCmsUtcTime(c.t), c.cms) << c.t;
        EXPECT_EQ(zorva::FormatPdfDateUtc(c.t), c.pdf) << c.t;
    }
}

// A streamed signature from the openssl command carries indefinite lengths;
// after conversion asn1parse finds none and the signature still verifies.
TEST(BerToDer, StreamedSignatureFromOpenssl) {
    testsupport::TempDir dir;
    const std::string key = dir.Path("key.pem"), cert = dir.Path("cert.pem"), data = dir.Path("data.bin");
    const std::string ber = dir.Path("sig.ber"), der = dir.Path("sig.der");
    // Uses EXPECT because an ASSERT cannot return from a lambda that yields a value. The message
    // reads argv[1], so each command needs at least two entries.
    auto run = [](const std::vector<std::string>& argv) {
        const testsupport::ToolResult r = testsupport::RunTool(argv);
        EXPECT_EQ(r.status, 0) << argv[0] << " " << argv[1] << ": " << r.output;
        return r;
    };
    run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-subj",
         "/CN=Streamed Signer", "-days", "2"});
    // The length of 16, 13 characters of text plus three bytes, must be given, or the string would
    // end at the zero byte.
    testsupport::WriteFile(data, std::string("signed bytes\n\x00\x01\xff", 16));
    run({"openssl", "cms", "-sign", "-stream", "-binary", "-outform", "DER", "-md", "sha256", "-in", data,
         "-signer", cert, "-inkey", key, "-out", ber});
    const std::string berBytes = testsupport::ReadFile(ber);
    // asn1parse prints "inf" for an indefinite length. Without one in the source, the conversion
    // below would prove nothing.
    ASSERT_NE(run({"openssl", "asn1parse", "-inform", "DER", "-in", ber}).output.find("inf"),
              std::string::npos)
        << "the streamed output should use indefinite lengths";
    // Eight zero bytes are added to show that padding behind the signature is dropped; the length
    // check below would notice any that stayed.
    const std::string derBytes = zorva::BerToDer(berBytes + std::string(8, '\0'));
    ASSERT_FALSE(derBytes.empty());
    EXPECT_EQ(zorva::DerTotalLen(derBytes), derBytes.size());
    testsupport::WriteFile(der, derBytes);
    const testsupport::ToolResult parsed = run({"openssl", "asn1parse", "-inform", "DER", "-in", der});
    EXPECT_EQ(parsed.output.find("inf"), std::string::npos) << parsed.output;
    // -noverify skips only the certificate chain, since this signer is self-signed. The signature
    // and the digest of the separate data are still checked, so a conversion that damaged the
    // signed parts would fail here.
    run({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-noverify", "-in", der, "-content", data,
         "-out", dir.Path("out.bin")});
}

}  // namespace
