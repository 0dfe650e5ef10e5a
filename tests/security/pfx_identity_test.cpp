// Signing identities from PKCS#12 files made by the openssl command (a
// root, an intermediate and a leaf, made afresh in a scratch folder), and
// the detached CMS signatures made with them, judged by `openssl cms`.

#include "security/pfx_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/sign_fixtures.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::WriteFile;
using zorva::PfxStatus;
using zorva::SecuPfxIdentity;

using Fixtures = testsupport::SignFixtures;

TEST(PfxIdentity, LoadsEveryFormAndRefusesTheRest) {
    Fixtures f;
    const struct {
        const char* file;
        std::string password;
        PfxStatus status;
    } cases[] = {
        {"modern.p12", "secret", PfxStatus::Ok},
        {"legacy.p12", "secret", PfxStatus::Ok},
        {"nochain.p12", "secret", PfxStatus::Ok},
        {"latin1.p12", "\xE9t\xE9", PfxStatus::Ok},  // the second try, turned into UTF-8
        {"latin1.p12", "\xC3\xA9t\xC3\xA9", PfxStatus::Ok},
        {"modern.p12", "wrong", PfxStatus::WrongPassword},
        {"certsonly.p12", "secret", PfxStatus::NoIdentity},
        {"leaf.pem", "secret", PfxStatus::Unreadable},
        {"missing.p12", "secret", PfxStatus::Unreadable},
        {"", "secret", PfxStatus::Unreadable},  // the folder itself
    };
    for (const auto& c : cases) {
        SecuPfxIdentity identity;
        EXPECT_EQ(zorva::SecuLoadPfxIdentity(f.P(c.file), c.password, identity), c.status) << c.file;
        EXPECT_EQ(identity.HasIdentity(), c.status == PfxStatus::Ok) << c.file;
    }
}

// The signature verifies over the data with only the root trusted, so the
// intermediate travelled in it; it carries SHA-256 and the signing time and
// no S/MIME capabilities; the certificate read back is the leaf's.
TEST(PfxIdentity, DetachedSignatureVerifiesWithTheRootAlone) {
    Fixtures f;
    const std::string data = std::string("%PDF-1.7 covered bytes\0\xFF", 25);
    WriteFile(f.P("data.bin"), data);
    for (const char* file : {"modern.p12", "legacy.p12", "nochain.p12"}) {
        SCOPED_TRACE(file);
        SecuPfxIdentity identity;
        ASSERT_EQ(zorva::SecuLoadPfxIdentity(f.P(file), "secret", identity), PfxStatus::Ok);
        const std::string cms = identity.SignDetached(data);
        ASSERT_FALSE(cms.empty());
        WriteFile(f.P("sig.der"), cms);

        // Without a chain in the file the intermediate must come from the
        // verifier's side.
        const bool chained = std::string(file) != "nochain.p12";
        const auto v = RunTool({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", f.P("sig.der"),
                                "-content", f.P("data.bin"), "-purpose", "any", "-CAfile",
                                f.P(chained ? "root.pem" : "chain.pem"), "-out", "/dev/null"});
        EXPECT_EQ(v.status, 0) << v.output;

        const auto printed = RunTool({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", f.P("sig.der")});
        ASSERT_EQ(printed.status, 0) << printed.output;
        EXPECT_NE(printed.output.find("sha256"), std::string::npos);
        EXPECT_NE(printed.output.find("signingTime"), std::string::npos);
        EXPECT_EQ(printed.output.find("SMIMECapabilities"), std::string::npos);
        // The certificates that travel: the signer's, and with a chain the
        // intermediate too (the root adds nothing a verifier lacks, but may
        // come along).
        EXPECT_NE(printed.output.find("subject: CN=Zorva Test Signer"), std::string::npos);
        EXPECT_EQ(printed.output.find("subject: CN=Zorva Test Intermediate") != std::string::npos, chained);

        // The certificate is the leaf's, as openssl reads it from the PEM.
        WriteFile(f.P("cert.der"), identity.CertificateDer());
        const auto ours = RunTool({"openssl", "x509", "-inform", "DER", "-in", f.P("cert.der"), "-noout", "-fingerprint"});
        const auto leaf = RunTool({"openssl", "x509", "-in", f.P("leaf.pem"), "-noout", "-fingerprint"});
        EXPECT_EQ(ours.output, leaf.output);
    }
    // Another data verifies no more.
    SecuPfxIdentity identity;
    ASSERT_EQ(zorva::SecuLoadPfxIdentity(f.P("modern.p12"), "secret", identity), PfxStatus::Ok);
    WriteFile(f.P("sig.der"), identity.SignDetached(data));
    WriteFile(f.P("other.bin"), data + "x");
    const auto v = RunTool({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", f.P("sig.der"),
                            "-content", f.P("other.bin"), "-purpose", "any", "-CAfile", f.P("root.pem"), "-out",
                            "/dev/null"});
    EXPECT_NE(v.status, 0);
    EXPECT_TRUE(SecuPfxIdentity().SignDetached(data).empty()) << "no identity, no signature";
}

// Data handed over in pieces, some empty and one larger than a single
// write of the signer, is signed as the joined bytes; a feed that gives up
// gets no signature.
TEST(PfxIdentity, SignatureOverPiecesVerifiesOverTheJoinedBytes) {
    Fixtures f;
    SecuPfxIdentity identity;
    ASSERT_EQ(zorva::SecuLoadPfxIdentity(f.P("modern.p12"), "secret", identity), PfxStatus::Ok);
    std::vector<std::string> pieces = {"%PDF-1.7\n", "", std::string(3u << 20, '\xA5'), "tail\0", ""};
    std::string joined;
    for (const std::string& p : pieces) joined += p;
    const std::string cms = identity.SignDetachedStream([&](const SecuPfxIdentity::Write& write) {
        for (const std::string& p : pieces)
            if (!write(p.data(), p.size())) return false;
        return true;
    });
    ASSERT_FALSE(cms.empty());
    WriteFile(f.P("sig.der"), cms);
    WriteFile(f.P("joined.bin"), joined);
    const auto v = RunTool({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", f.P("sig.der"),
                            "-content", f.P("joined.bin"), "-purpose", "any", "-CAfile", f.P("root.pem"), "-out",
                            "/dev/null"});
    EXPECT_EQ(v.status, 0) << v.output;
    EXPECT_TRUE(identity.SignDetachedStream([](const SecuPfxIdentity::Write&) { return false; }).empty());
}

}  // namespace
