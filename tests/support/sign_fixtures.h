#pragma once

// Signing material made afresh by the openssl command in a scratch folder:
// a root, an intermediate and a leaf "Zorva Test Signer", PKCS#12 files of
// the leaf in several forms, and "unicode.p12" of a second leaf whose name
// leaves Latin-1. No key material lives in the repository.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/oracle.h"

namespace testsupport {

// Runs openssl with the arguments; fails the test when it fails.
inline void Openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = RunTool(argv);
    ASSERT_EQ(r.status, 0) << r.output;
}

// root -> intermediate -> leaf "Zorva Test Signer", and PKCS#12 files of
// the leaf in several forms.
class SignFixtures {
public:
    SignFixtures() {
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
        // A signer whose name leaves Latin-1: "Zorva \u0141\u00F3d\u017A Signer".
        Openssl({"req", "-utf8", "-newkey", "rsa:2048", "-nodes", "-keyout", P("uni.key"), "-out", P("uni.csr"),
                 "-subj", "/CN=Zorva \xC5\x81\xC3\xB3" "d\xC5\xBA Signer"});
        Issue("uni", "inter", "leaf");
        Openssl({"pkcs12", "-export", "-inkey", P("uni.key"), "-in", P("uni.pem"), "-certfile", P("chain.pem"),
                 "-out", P("unicode.p12"), "-passout", "pass:secret"});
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

}  // namespace testsupport
