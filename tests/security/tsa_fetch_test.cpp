/*
 * Drives the HTTP transport for time-stamp requests against peers on the loopback interface and
 * checks what reaches both ends. The table tests share one scripted authority: they pick its
 * answer, call TSAFetch, then compare the return value, the reason text, the response buffer and
 * the authority's own record of the request. Granted answers go on to the openssl command, which
 * judges the token. The remaining tests bring their own peer on a thread, one that hangs up, stays
 * silent or drips bytes, and check that the call fails in bounded time. Those threads have to be
 * joined before the socket they use goes away.
 */
#include "security/tsa_fetch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/local_tsa.h"
#include "support/loopback_port.h"
#include "support/oracle.h"
#include "support/sign_fixtures.h"
#include "zorva/tsa.h"

using testsupport::LocalTsa;
using testsupport::LoopbackPort;
using testsupport::TsaAnswer;

namespace {

// 1,048,576 bytes: the largest answer the table below expects to be accepted, and the unit for the
// oversized request in the hang-up test.
constexpr size_t kMiB = 1024 * 1024;
// A SHA-256 imprint; the authority signs whatever digest it is given.
constexpr const char* kDigest = "5f0c8a3d1e2b4c6a7d9e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e";

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The PKI and the authority live as long as the suite, so the authority's request count carries
// over from test to test and has to be compared with a value read just before the call. The
// directory and the request belong to the fixture object, which gtest makes anew for each test.
class TsaFetchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // With a tool missing both pointers stay null. The tool check in SetUp must therefore stay
        // ahead of its first use of tsa_; the deletes in TearDownTestSuite do nothing on null.
        if (!LocalTsa::MissingTool().empty()) return;
        pki_ = new testsupport::SignFixtures();
        tsa_ = new LocalTsa(*pki_);
    }
    static void TearDownTestSuite() {
        // Reverse order of creation: the authority was built from *pki_, so it goes first.
        delete tsa_;
        delete pki_;
        tsa_ = nullptr;
        pki_ = nullptr;
    }
    void SetUp() override {
        ZORVA_NEED_LOCAL_TSA_TOOLS();
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // tsa_ and request_ without checking them again.
        ASSERT_TRUE(tsa_->Problem().empty()) << tsa_->Problem();
        // A request as the openssl command builds it: SHA-256 imprint, a nonce, certReq.
        const auto r = testsupport::RunTool({"openssl", "ts", "-query", "-digest", kDigest, "-sha256",
                                             "-cert", "-out", dir_.Path("req.tsq")});
        ASSERT_EQ(r.status, 0) << r.output;
        request_ = Bytes(testsupport::ReadFile(dir_.Path("req.tsq")));
        ASSERT_FALSE(request_.empty());
    }

    static testsupport::SignFixtures* pki_;
    static LocalTsa* tsa_;
    testsupport::TempDir dir_;
    std::vector<uint8_t> request_;
};

testsupport::SignFixtures* TsaFetchTest::pki_ = nullptr;
LocalTsa* TsaFetchTest::tsa_ = nullptr;

// One POST per call, whatever the answer; a refused answer leaves the
// caller's response as it was.
TEST_F(TsaFetchTest, ExchangesWithTheAuthority) {
    // Bound but not listening: connecting is refused.
    const LoopbackPort closed;
    // Port 0 is refused as part of a URL, so with it the closed-port row would fail before any
    // attempt to connect.
    ASSERT_GT(closed.Port(), 0);
    // Selects the checks made on the response: kToken has openssl read and verify it, kAtLimit
    // compares raw bytes, kNone expects it unchanged.
    enum Body { kToken, kAtLimit, kNone };
    const struct Case {
        const char* what;
        TsaAnswer answer;
        const char* urlPath;   // appended to the authority's address
        const char* sentPath;  // what the authority must see
        Body body;             // kNone: the call must fail
        const char* why;       // part of the reason of a failure
        bool toClosedPort = false;
    } cases[] = {
        {"granted, with Content-Length", TsaAnswer::Grant, "/", "/", kToken, ""},
        {"granted, no path in the URL", TsaAnswer::Grant, "", "/", kToken, ""},
        {"granted, deeper path with a query", TsaAnswer::Grant, "/tsa/v1?policy=a", "/tsa/v1?policy=a",
         kToken, ""},
        {"granted, chunked", TsaAnswer::GrantChunked, "/", "/", kToken, ""},
        {"granted, ended by closing", TsaAnswer::GrantUntilClose, "/", "/", kToken, ""},
        {"granted after an interim 100 answer", TsaAnswer::Interim, "/", "/", kToken, ""},
        {"a body of exactly 1 MiB", TsaAnswer::BodyAtLimit, "/", "/", kAtLimit, ""},
        {"status 500", TsaAnswer::Status500, "/", "/", kNone, "the authority answered with status 500"},
        {"a redirect is not followed", TsaAnswer::Redirect, "/tsa", "/tsa", kNone,
         "the authority answered with status 302"},
        {"empty body", TsaAnswer::EmptyBody, "/", "/", kNone, "empty body"},
        {"body shorter than its Content-Length", TsaAnswer::Truncated, "/", "/", kNone,
         "closed the connection before the whole answer arrived"},
        {"Content-Length above 1 MiB", TsaAnswer::OverLimit, "/", "/", kNone,
         "the answer is larger than 1 MiB"},
        {"above 1 MiB, ended by closing", TsaAnswer::OverLimitUntilClose, "/", "/", kNone,
         "the answer is larger than 1 MiB"},
        {"above 1 MiB in chunks", TsaAnswer::OverLimitChunked, "/", "/", kNone,
         "the answer is larger than 1 MiB"},
        {"a transfer coding other than chunked", TsaAnswer::UnsupportedCoding, "/", "/", kNone,
         "transfer coding \"gzip, chunked\""},
        {"no HTTP status line", TsaAnswer::NotHttp, "/", "/", kNone, "not HTTP"},
        {"a malformed status line", TsaAnswer::BadStatusLine, "/", "/", kNone, "malformed status line"},
        {"chunk framing far above the body", TsaAnswer::TinyChunks, "/", "/", kNone, "too many chunks"},
        {"closed port", TsaAnswer::Grant, "/", "/", kNone, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tsa_->Answer(c.answer);
        const int before = tsa_->Requests();
        const std::string url = c.toClosedPort ? closed.Url(c.urlPath) : tsa_->Url(c.urlPath);
        // Starting from two marker bytes lets the failure rows tell a response left alone from one
        // that was cleared.
        const std::vector<uint8_t> untouched = {0xEE, 0xEE};
        std::vector<uint8_t> response = untouched;
        std::string why;
        const bool ok = zorva::TSAFetch(url, request_, response, &why);
        EXPECT_EQ(ok, c.body != kNone) << why;

        if (c.toClosedPort) {
            EXPECT_EQ(why, "connection refused by " + closed.Address());
            EXPECT_EQ(tsa_->Requests(), before);
        } else {
            // Exactly one more: a repeated POST would give before + 2, and an answer made up
            // without contacting the authority would give before.
            EXPECT_EQ(tsa_->Requests(), before + 1);
            const std::string head = tsa_->LastHead();
            // The request line is compared whole, so an empty urlPath must have become "POST /
            // HTTP/1.1" and a query must arrive with its path.
            EXPECT_EQ(head.substr(0, head.find('\n')), std::string("POST ") + c.sentPath + " HTTP/1.1");
            for (const std::string& field :
                 {"Host: 127.0.0.1:" + std::to_string(tsa_->Port()), std::string("Connection: close"),
                  std::string("Content-Type: application/timestamp-query"),
                  "Content-Length: " + std::to_string(request_.size())})
                EXPECT_NE(head.find("\n" + field + "\n"), std::string::npos) << field << " not in\n" << head;
            // The length field alone would not show altered bytes, so the body is compared with
            // the request as a whole.
            EXPECT_EQ(Bytes(tsa_->LastBody()), request_);
        }

        if (c.body == kNone) {
            EXPECT_EQ(response, untouched);
            // The closed-port row has an empty c.why, which find locates at position 0, so it
            // passes here; its full reason was compared above.
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        } else if (c.body == kAtLimit) {
            // A run of '0' characters is no time-stamp response, so success here also shows that
            // the transport hands the body over without judging its content.
            EXPECT_EQ(response, std::vector<uint8_t>(kMiB, '0'));
        } else {
            testsupport::WriteFile(dir_.Path("resp.tsr"), std::string(response.begin(), response.end()));
            const auto text =
                testsupport::RunTool({"openssl", "ts", "-reply", "-in", dir_.Path("resp.tsr"), "-text"});
            EXPECT_EQ(text.status, 0) << text.output;
            EXPECT_NE(text.output.find("Status: Granted."), std::string::npos) << text.output;
            // The token answers this very request and chains to the test root.
            const auto verify =
                testsupport::RunTool({"openssl", "ts", "-verify", "-queryfile", dir_.Path("req.tsq"), "-in",
                                      dir_.Path("resp.tsr"), "-CAfile", tsa_->RootPath()});
            // Only the root is given to openssl, with no -untrusted file, so the authority's
            // certificate has to come out of the token for the chain to be built.
            EXPECT_NE(verify.output.find("Verification: OK"), std::string::npos) << verify.output;
            // The token carries the authority's certificate and the root, as hosts asking with certReq
            // expect.
            const auto token = testsupport::RunTool({"openssl", "ts", "-reply", "-in", dir_.Path("resp.tsr"),
                                                     "-token_out", "-out", dir_.Path("token.der")});
            EXPECT_EQ(token.status, 0) << token.output;
            const auto certs = testsupport::RunTool({"openssl", "pkcs7", "-inform", "DER", "-in",
                                                     dir_.Path("token.der"), "-print_certs", "-noout"});
            for (const char* subject : {"CN = Zorva Test Time-Stamp Authority", "CN = Zorva Test Root"})
                EXPECT_NE(certs.output.find(std::string("subject=") + subject), std::string::npos)
                    << certs.output;
        }
    }
}

// URLs the transport cannot use are refused before any connection.
TEST_F(TsaFetchTest, RefusesUrlsItCannotUse) {
    // Most rows carry the live authority's port, so a URL that was let through by mistake could
    // show up in its request count.
    const std::string port = std::to_string(tsa_->Port());
    // Several rows sit just past a limit: port 65536 is one above the highest port, 256 one above
    // the highest IPv4 octet, and a label of 64 letters one above the 63 that DNS allows.
    const std::string refused[] = {
        "",
        "https://127.0.0.1:" + port + "/",
        "ftp://127.0.0.1:" + port + "/",
        "127.0.0.1:" + port + "/",
        "http:/127.0.0.1:" + port + "/",
        "http://",
        "http:///tsa",
        "http://:" + port + "/",
        "http://127.0.0.1:0/",
        "http://127.0.0.1:65536/",
        "http://127.0.0.1:/",
        "http://127.0.0.1:8a/",
        "http://127.0.0.1:-80/",
        "http://127.0.0.1:" + port + ":80/",
        "http://127.0.0.1:" + port + "/a b",
        "http://127.0.0.1 :" + port + "/",
        " http://127.0.0.1:" + port + "/",
        "http://127.0.0.1:" + port + "/\ttsa",
        "http://127.0.0.1:" + port + "/caf\xC3\xA9",
        "http://127.0.0.1:" + port + "/#top",
        "http://user@127.0.0.1:" + port + "/",
        "http://[::1]:" + port + "/",
        "http://127.1:" + port + "/",
        "http://127.0.0.256:" + port + "/",
        "http://tsa..example/",
        "http://.example/",
        "http://" + std::string(64, 'a') + ".example/",
    };
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        std::string why;
        EXPECT_FALSE(zorva::TsaUrlUsable(url, &why));
        EXPECT_FALSE(why.empty());
        const int before = tsa_->Requests();
        const std::vector<uint8_t> untouched = {0x30, 0x00};
        std::vector<uint8_t> response = untouched;
        // Without this the reason left by TsaUrlUsable would satisfy the next check even if
        // TSAFetch gave none.
        why.clear();
        EXPECT_FALSE(zorva::TSAFetch(url, request_, response, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(response, untouched);
        EXPECT_EQ(tsa_->Requests(), before);
    }
    // Only the form is judged here; none of these is contacted.
    for (const char* url : {"http://127.0.0.1/", "HTTP://127.0.0.1:8080", "http://localhost:65535/tsa?x=1",
                            "http://tsa.example.org", "http://a-b.c_d.example:1/x/y"}) {
        std::string why;
        // The accepted forms reach the other side of the limits: ports 1 and 65535, a scheme in
        // capitals, a missing port or path, and an underscore in a host name.
        EXPECT_TRUE(zorva::TsaUrlUsable(url, &why)) << url << ": " << why;
    }
}

// A peer that hangs up while the request is still going out must give a
// failed exchange, not a SIGPIPE that ends the host.
TEST(TsaFetchPeer, HangingUpDoesNotKillTheHost) {
    LoopbackPort port;
    ASSERT_TRUE(port.Listen());
    const int listener = port.Fd();
    // Closes without reading, so the client is left sending to a socket nobody holds. The
    // descriptor is copied into the thread but still belongs to port, which must outlive the join
    // at the end.
    std::thread hangUp([listener] {
        const int peer = accept(listener, nullptr, nullptr);
        if (peer >= 0) close(peer);
    });
    // The default action of SIGPIPE ends the process. It is set explicitly because an inherited
    // "ignore" would let the test pass whether or not the transport guards its sends.
    struct sigaction previous {};
    struct sigaction fatal {};
    fatal.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &fatal, &previous);

    // Larger than any socket buffer, so sending is still under way when the peer goes.
    const std::vector<uint8_t> big(16 * kMiB, 0x30);
    std::vector<uint8_t> response;
    std::string why;
    EXPECT_FALSE(zorva::TSAFetch(port.Url(), big, response, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(response.empty());

    // Signal handling is shared by the whole process, so later tests need the earlier setting
    // back.
    sigaction(SIGPIPE, &previous, nullptr);
    hangUp.join();
}

// An authority that takes the connection and never answers: the wait for
// its answer ends (after 10 seconds) with a failed exchange.
TEST(TsaFetchSlow, SilentAuthorityEndsTheWait) {
    LoopbackPort port;
    ASSERT_TRUE(port.Listen());
    const int listener = port.Fd();
    // Reads the request and everything after it, answers nothing, and goes
    // when the client hangs up.
    std::thread silent([listener] {
        const int peer = accept(listener, nullptr, nullptr);
        if (peer < 0) return;
        char sink[4096];
        // read gives 0 once the client closes its end, which is what ends this thread.
        while (read(peer, sink, sizeof sink) > 0) {
        }
        close(peer);
    });
    const std::vector<uint8_t> request = {0x30, 0x00};
    std::vector<uint8_t> response;
    std::string why;
    const std::string where = port.Address();
    EXPECT_FALSE(zorva::TSAFetch("http://" + where + "/", request, response, &why));
    // The exact text shows that the single wait ended the exchange and not the deadline for the
    // whole call, which has its own wording.
    EXPECT_EQ(why, "the authority at " + where + " sent nothing for 10 seconds");
    EXPECT_TRUE(response.empty());
    // Returns only after the peer has seen the connection end, so a client socket left open by
    // TSAFetch would hang the test here.
    silent.join();
}

// Accepts one connection and sends an answer one byte per step, for as long
// as the client stays; each byte arrives well inside a single wait.
class DrippingAuthority {
public:
    // Listening starts before the thread does, so a client may connect as soon as the constructor
    // returns; the kernel queues the connection until accept takes it. Callers check Ok() first.
    explicit DrippingAuthority(std::chrono::milliseconds step) {
        ok_ = port_.Listen();
        const int listener = port_.Fd();
        thread_ = std::thread([this, listener, step] {
            // stop_ is not looked at while accept waits, so the join in the destructor counts on a
            // client having connected, or on accept failing because the socket never listened.
            const int peer = accept(listener, nullptr, nullptr);
            if (peer < 0) return;
            // These are 43 bytes. At one byte per 300 ms a 2-second limit lets about 7 of them
            // through, so the deadline falls while the header is still arriving. The announced
            // 100000 bytes stay below the 1 MiB limit, which keeps size out of the failure.
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
            for (size_t i = 0; !stop_; ++i) {
                const char c = i < answer.size() ? answer[i] : '0';
                // MSG_NOSIGNAL turns a client that has gone into a failed send, which ends the
                // loop, where a plain send could raise SIGPIPE and end the test program.
                if (send(peer, &c, 1, MSG_NOSIGNAL) != 1) break;
                // Sleeping in slices of 50 ms lets the thread notice stop_ soon: a step of 300 ms
                // is six slices, one of 5 seconds a hundred, and the destructor need not wait for
                // the full step.
                for (auto slept = std::chrono::milliseconds(0); slept < step && !stop_;
                     slept += std::chrono::milliseconds(50))
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            close(peer);
        });
    }
    ~DrippingAuthority() {
        // The flag has to be set before the join, or the loop could go on for as long as the
        // client stays. The join in turn must finish before the members go, since the thread reads
        // stop_ through this.
        stop_ = true;
        thread_.join();
    }
    bool Ok() const { return ok_; }
    std::string Address() const { return port_.Address(); }

private:
    LoopbackPort port_;
    bool ok_ = false;
    // Written by the destructor's thread and read by the sending one, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// An authority that keeps every wait short but never finishes: the whole
// exchange ends at its deadline, and the reason names the deadline.
TEST(TsaFetchSlow, DrippingAuthorityEndsAtTheCallDeadline) {
    struct Case {
        std::chrono::milliseconds step, limit;
        std::string span;
    };
    // Both steps are far below the 10-second wait for a silent peer, so that wait cannot be what
    // ends the call. The rows also fix the wording: 2000 ms is reported as "2 seconds", while 1500
    // ms is no whole number of seconds and stays in milliseconds.
    const Case cases[] = {
        {std::chrono::milliseconds(300), std::chrono::milliseconds(2000), "2 seconds"},
        {std::chrono::milliseconds(100), std::chrono::milliseconds(1500), "1500 milliseconds"}};
    for (const Case& c : cases) {
        DrippingAuthority authority(c.step);
        ASSERT_TRUE(authority.Ok());
        const std::string where = authority.Address();
        std::vector<uint8_t> response;
        std::string why;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(zorva::TSAFetch("http://" + where + "/", {0x30, 0x00}, response, &why, c.limit));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(why, "the exchange with the authority at " + where +
                           " did not finish within its deadline of " + c.span);
        // The slack of 2 seconds allows for a busy machine: the first row must end within 4
        // seconds, the second within 3.5.
        EXPECT_LT(took, c.limit + std::chrono::seconds(2)) << c.span;
        EXPECT_TRUE(response.empty());
    }
}

// The exports take the default deadline: a byte every 5 seconds cannot
// hold a time-stamp request past 30 seconds.
TEST(TsaFetchSlow, DrippingAuthorityCannotHoldTheExport) {
    // A 5-second step is half the 10-second wait, so each byte arrives in time and the call
    // deadline is left to end the exchange.
    DrippingAuthority authority(std::chrono::seconds(5));
    ASSERT_TRUE(authority.Ok());
    const std::string url = "http://" + authority.Address() + "/";
    uint8_t hash[32] = {1, 2, 3};
    uint32_t length = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tsaRequestTimeStamp(url.c_str(), hash, 32, nullptr, 0, &length), -2);
    // The export returns a number and no reason text, so the elapsed time is what shows that the
    // deadline held.
    EXPECT_LT(std::chrono::steady_clock::now() - start, zorva::kTsaCallLimit + std::chrono::seconds(2));
}

}  // namespace
