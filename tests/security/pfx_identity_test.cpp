// Signing identities from PKCS#12 files made by the openssl command (a
// root, an intermediate and a leaf, made afresh in a scratch folder), and
// the detached CMS signatures made with them, judged by `openssl cms`.

#include "security/pfx_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/oracle.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::WriteFile;
using zorva::PfxStatus;
using zorva::SecuPfxIdentity;

// Runs openssl with the arguments; fails the test when it fails.
void Openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = RunTool(argv);
    ASSERT_EQ(r.status, 0) << r.output;
}

// root -> intermediate -> leaf "Zorva Test Signer", and PKCS#12 files of
// the leaf in several forms.
class Fixtures {
public:
    Fixtures() {
        const std::string cnf = dir_.Path("ca.cnf");
        WriteFile(cnf, "[ca]\nbasicConstraints=critical,CA:true\nkeyUsage=keyCertSign,cRLSign\n"
                       "[leaf]\nbasicConstraints=CA:false\nkeyUsage=digitalSignature,nonRepudiation\n");
        Openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", P("root.key"), "-out", P("root.pem"),
                 "-days", "30", "-subj", "/CN=Zorva Test Root", "-addext", "basicConstraints=critical,CA:true",
                 "-addext", "keyUsage=keyCertSign,cRLSign"});
        Request("inter", "/CN=Zorva Test Intermediate");
        Issue("inter", "root", "ca");
        Request("leaf", "/CN=Zorva Test Signer");
        Issue("leaf", "inter", "leaf");
        WriteFile(P("chain.pem"), ReadFile(P("inter.pem")) + ReadFile(P("root.pem")));
        Export("modern.p12", "secret", {"-certfile", P("chain.pem")});
        Export("legacy.p12", "secret", {"-certfile", P("chain.pem"), "-legacy"});
        Export("nochain.p12", "secret", {});
        // "été" in UTF-8; hosts that pass 8-bit text give it as Latin-1.
        Export("latin1.p12", "\xC3\xA9t\xC3\xA9", {"-certfile", P("chain.pem")});
        Openssl({"pkcs12", "-export", "-nokeys", "-in", P("leaf.pem"), "-out", P("certsonly.p12"), "-passout",
                 "pass:secret"});
    }
    std::string P(const std::string& name) const { return dir_.Path(name); }

private:
    void Request(const std::string& name, const std::string& subject) {
        Openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", P(name + ".key"), "-out", P(name + ".csr"),
                 "-subj", subject});
    }
    void Issue(const std::string& name, const std::string& issuer, const std::string& section) {
        Openssl({"x509", "-req", "-in", P(name + ".csr"), "-CA", P(issuer + ".pem"), "-CAkey", P(issuer + ".key"),
                 "-CAcreateserial", "-days", "30", "-out", P(name + ".pem"), "-extfile", P("ca.cnf"),
                 "-extensions", section});
    }
    void Export(const std::string& file, const std::string& password, std::vector<std::string> extra) {
        // The password travels in a file, so its bytes stay as they are.
        WriteFile(P(file + ".pass"), password + "\n");
        std::vector<std::string> args = {"pkcs12", "-export", "-inkey", P("leaf.key"), "-in", P("leaf.pem"),
                                         "-out", P(file), "-passout", "file:" + P(file + ".pass")};
        args.insert(args.end(), extra.begin(), extra.end());
        Openssl(args);
    }

    TempDir dir_;
};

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

}  // namespace
