#pragma once

// A time-stamp authority on 127.0.0.1 for tests: a small HTTP responder in
// python3's http.server that answers each POST through `openssl ts -reply`,
// or in one of the faulty ways a test asks for. Its certificate (extended
// key usage timeStamping, critical) is issued under the root of a
// SignFixtures, so `openssl ts -verify -CAfile <root.pem>` accepts its
// tokens; tokens asked for with certReq carry the certificate and the root.
// The responder is stopped by its PID when the object goes, also when the
// test fails; it also ends by itself when the test process dies.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>

#include "support/sign_fixtures.h"

namespace testsupport {

// How the responder answers the POSTs that follow.
enum class TsaAnswer {
    Grant,                // 200, Content-Length, the `openssl ts -reply` answer
    GrantChunked,         // the same answer in chunked transfer coding (HTTP/1.1), with a trailer field
    GrantUntilClose,      // the same answer with no Content-Length, ended by closing
    Status500,            // status 500 with a short text body
    Redirect,             // status 302 to another path of the same responder
    EmptyBody,            // 200 with Content-Length 0
    Truncated,            // 200 whose Content-Length promises 100 bytes more than it sends
    BodyAtLimit,          // 200 with a body of exactly 1 MiB of '0' characters
    OverLimit,            // 200 with a Content-Length of 1 MiB + 1 and that many bytes
    OverLimitUntilClose,  // 1 MiB + 1 bytes without Content-Length
    OverLimitChunked,     // 1 MiB + 1 bytes in chunks
    Interim,              // an interim "100 Continue", then Grant's answer (HTTP/1.1)
    UnsupportedCoding,    // the granted answer with Transfer-Encoding "gzip, chunked"
    NotHttp,              // the bare TimeStampResp with no HTTP status line or fields
    TinyChunks,           // the granted answer in one-byte chunks, each with a 40-byte extension
    BadStatusLine,        // "HTTP/1.1 2000 OK"
};

class LocalTsa {
public:
    // Policies the authority serves: the first by default; a request for any
    // other policy is answered with a rejection (status 2).
    static constexpr const char* kDefaultPolicy = "1.2.3.4.1";
    static constexpr const char* kOtherPolicy = "1.2.3.4.5";

    // "python3" or "openssl" when that tool is missing, else empty.
    static std::string MissingTool();
    // CI=true, as UnderCi() of pdf_fixtures.h reads it (that header needs
    // the test programs' definitions, which the support library lacks).
    static bool UnderCi();

    // Makes the authority's certificate under pki's root and starts the
    // responder; Problem() says what went wrong when it did not start.
    explicit LocalTsa(const SignFixtures& pki);
    ~LocalTsa();
    LocalTsa(const LocalTsa&) = delete;
    LocalTsa& operator=(const LocalTsa&) = delete;

    const std::string& Problem() const { return problem_; }
    int Port() const { return port_; }
    // http://127.0.0.1:<port><path>
    std::string Url(const std::string& path = "/") const;
    void Answer(TsaAnswer how);

    // The authority's certificate (PEM) and the root it chains to.
    std::string CertPath() const { return dir_.Path("tsa.pem"); }
    std::string RootPath() const { return rootPem_; }
    // The openssl ts configuration the responder uses.
    std::string ConfigPath() const { return dir_.Path("tsa.cnf"); }

    // POSTs received so far.
    int Requests() const;
    // The last POST as the responder read it: "POST <path> <version>" on the
    // first line, then one "Name: value" line per header field; and its body.
    std::string LastHead() const;
    std::string LastBody() const;

private:
    void Start();

    TempDir dir_;
    std::string rootPem_;
    std::string problem_;
    pid_t pid_ = -1;
    int parentEnd_ = -1;  // the responder's stdin; it exits when this closes
    int port_ = 0;
};

}  // namespace testsupport

// Skips the test when python3 or openssl is missing, except under CI where
// a missing tool fails it.
#define ZORVA_NEED_LOCAL_TSA_TOOLS()                                                                    \
    do {                                                                                                \
        const std::string zorvaMissing = testsupport::LocalTsa::MissingTool();                          \
        if (!zorvaMissing.empty()) {                                                                    \
            if (testsupport::LocalTsa::UnderCi()) FAIL() << zorvaMissing << " is needed for this test"; \
            GTEST_SKIP() << zorvaMissing << " is missing";                                              \
        }                                                                                               \
    } while (0)
