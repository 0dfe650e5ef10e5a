#pragma once

// A time-stamp authority made with the openssl command in a scratch folder:
// a key, a certificate with the critical timeStamping key purpose issued
// under a given root, and an `openssl ts` configuration that serves one
// policy with SHA-256. Its tokens carry the authority's certificate and the
// root when the request asks for certificates. No key material lives in the
// repository.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/oracle.h"

namespace testsupport {

class TsaFixtures {
public:
    // The policy the authority serves; any other one asked for is refused.
    static constexpr const char* kPolicy = "1.2.3.4.1";

    TsaFixtures(const std::string& rootCert, const std::string& rootKey) {
        WriteFile(P("tsa_ext.cnf"),
                  "[tsa]\nbasicConstraints=CA:false\n"
                  "keyUsage=critical,digitalSignature,nonRepudiation\n"
                  "extendedKeyUsage=critical,timeStamping\n");
        Run({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", Key(), "-out", P("tsa.csr"),
             "-subj", "/CN=Zorva Test Time Stamps"});
        Run({"openssl", "x509", "-req", "-in", P("tsa.csr"), "-CA", rootCert, "-CAkey", rootKey,
             "-set_serial", "77", "-days", "30", "-out", Cert(), "-extfile", P("tsa_ext.cnf"), "-extensions",
             "tsa"});
        WriteFile(Chain(), ReadFile(rootCert));
        // The serial file holds the last serial given; each reply adds one.
        WriteFile(Serial(), "7F0A\n");
        WriteFile(Config(),
                  "[tsa]\ndefault_tsa = zorva_tsa\n[zorva_tsa]\n"
                  "serial = " +
                      Serial() +
                      "\n"
                      "crypto_device = builtin\n"
                      "signer_cert = " +
                      Cert() +
                      "\n"
                      "signer_key = " +
                      Key() +
                      "\n"
                      "certs = " +
                      Chain() +
                      "\n"
                      "signer_digest = sha256\n"
                      "default_policy = " +
                      std::string(kPolicy) +
                      "\n"
                      "digests = sha256, sha384, sha512\n"
                      "accuracy = secs:1\n"
                      "ordering = no\n"
                      "tsa_name = yes\n"
                      "ess_cert_id_chain = no\n"
                      "ess_cert_id_alg = sha256\n");
    }

    std::string P(const std::string& name) const { return dir_.Path(name); }
    std::string Key() const { return P("tsa.key"); }
    std::string Cert() const { return P("tsa.pem"); }
    std::string Chain() const { return P("tsa_chain.pem"); }
    std::string Serial() const { return P("tsa_serial"); }
    std::string Config() const { return P("tsa.cnf"); }

    // `openssl ts -reply` answering the request in queryFile into outFile;
    // extraArgs such as "-token_out" go at the end.
    ToolResult Reply(const std::string& queryFile, const std::string& outFile,
                     const std::vector<std::string>& extraArgs = {}) const {
        std::vector<std::string> argv = {"openssl",    "ts",      "-reply", "-config", Config(),
                                         "-queryfile", queryFile, "-out",   outFile};
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        return RunTool(argv);
    }

private:
    static void Run(const std::vector<std::string>& argv) {
        const auto r = RunTool(argv);
        ASSERT_EQ(r.status, 0) << r.output;
    }

    TempDir dir_;
};

}  // namespace testsupport
