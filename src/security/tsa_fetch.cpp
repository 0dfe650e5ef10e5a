/*
 * Sends a time-stamp request by HTTP POST over a TCP socket and hands back the body of the answer.
 * TSAFetch parses the URL, connects, sends and reads in that order; ReadTsaAnswer runs just the
 * reading half on a descriptor its caller supplies. Both fix a CallDeadline at entry, which the
 * waits of the steps below share. One AnswerReader must serve a whole answer, because its buffer
 * may already hold body bytes when the header ends. Failures come back as false with a text set by
 * Fail, and response is assigned after a complete, non-empty body has arrived.
 */
#include "security/tsa_fetch.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <memory>
#include <system_error>

namespace zorva {

namespace {

using Clock = std::chrono::steady_clock;

// A TimeStampResp is a few kilobytes even with a long certificate chain;
// anything near this size is not one.
constexpr size_t kMaxBody = 1024 * 1024;
// Status line and header fields together, interim answers included.
constexpr size_t kMaxHead = 64 * 1024;
// Counted without the line end. AnswerReader::Fill also takes it as the point from which consumed
// bytes are dropped.
constexpr size_t kMaxLine = 8 * 1024;
// The messages that say "10 seconds" spell this value out and must change with it.
constexpr std::chrono::seconds kWait{10};

// The defaults stand when the URL gives no port or has no slash after the host. The path keeps any
// query, since it goes into the request line as it is.
struct TsaUrl {
    std::string host;
    uint16_t port = 80;
    std::string path = "/";
};

// Returns false so that a caller can set the reason and leave in one statement; with a null why
// the text is dropped.
bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

// Limited to ASCII, so the process locale cannot change how schemes and header names compare.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string s) {
    for (char& c : s) c = Lower(c);
    return s;
}

// Strips the spaces and tabs HTTP allows around a field value; text made of nothing else becomes
// empty.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A host name of letters, digits, hyphens and underscores in dot-separated
// labels, or a dotted IPv4 address. Names made only of digits and dots
// must be a full dotted quad: the resolver would read "127.1" as an address.
bool HostUsable(const std::string& host) {
    // 253 characters is the longest a DNS name can be in text form, as 63 is for one label below.
    if (host.empty() || host.size() > 253) return false;
    bool numeric = true;
    // Length of the label being read. Zero at a dot or at the end means an empty label, so ".a",
    // "a..b" and "a." are refused.
    size_t label = 0;
    for (char c : host) {
        if (c == '.') {
            if (label == 0) return false;
            label = 0;
            continue;
        }
        if (!IsAlnum(c) && c != '-' && c != '_') return false;
        if (!IsDigit(c)) numeric = false;
        if (++label > 63) return false;
    }
    if (label == 0) return false;
    if (numeric) {
        in_addr addr{};
        return inet_pton(AF_INET, host.c_str(), &addr) == 1;
    }
    return true;
}

// Fills a local TsaUrl and moves it to out at the end, so out keeps its old value when the URL is
// refused.
bool ParseTsaUrl(const std::string& url, TsaUrl& out, std::string* why) {
    static constexpr char kScheme[] = "http://";
    constexpr size_t kSchemeLen = sizeof kScheme - 1;
    if (url.size() < kSchemeLen || LowerText(url.substr(0, kSchemeLen)) != kScheme)
        return Fail(why, "the time-stamp URL must begin with http://");
    // Host and path are put into the request text unescaped, where a space would split the request
    // line and a CR or LF would end a header line.
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F)
            return Fail(why, "the time-stamp URL holds a space or a character outside printable ASCII");
        if (c == '#') return Fail(why, "the time-stamp URL holds a fragment (#)");
    }
    // Without a slash the whole rest is the authority. A query written straight after the host, as
    // in "host?x", then counts as part of the host and is refused by HostUsable.
    const size_t slash = url.find('/', kSchemeLen);
    const std::string authority =
        url.substr(kSchemeLen, slash == std::string::npos ? std::string::npos : slash - kSchemeLen);
    TsaUrl parsed;
    if (slash != std::string::npos) parsed.path = url.substr(slash);
    const size_t colon = authority.find(':');
    // Without a colon the position is npos and substr takes the whole authority. The cut is at the
    // first colon, so a bracketed IPv6 address leaves "[" or a piece of it as host, which
    // HostUsable refuses.
    parsed.host = authority.substr(0, colon);
    if (parsed.host.empty()) return Fail(why, "the time-stamp URL has no host");
    if (!HostUsable(parsed.host))
        return Fail(why, "the time-stamp URL's host is not a host name or an IPv4 address");
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first character that is no digit, so the comparison with the end
        // refuses "80x". Leading zeros pass within five characters: "00080" is port 80, "000080"
        // is refused.
        if (port.empty() || port.size() > 5 || ec != std::errc() || end != port.data() + port.size() ||
            value < 1 || value > 65535)
            return Fail(why, "the time-stamp URL's port must be a number from 1 to 65535");
        parsed.port = static_cast<uint16_t>(value);
    }
    out = std::move(parsed);
    return true;
}

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// Waits until fd is ready for events or the deadline passes, riding out
// signals: 1 ready (or in error, which the next call on fd reports),
// 0 deadline passed, -1 poll failed (errno set).
int WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Rounded up, so that a remainder below a millisecond waits 1 ms instead of ending early.
        // It is computed anew on each turn, so a signal does not restart the full wait. Once the
        // deadline has passed poll still runs with 0, and a descriptor that is ready by then
        // counts as ready.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (r > 0) return 1;
        if (r == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

// The whole exchange's deadline: every wait ends at the earlier of its
// own 10 seconds and this, so a server that drips a byte per wait cannot
// hold the call.
struct CallDeadline {
    Clock::time_point at;
    std::chrono::milliseconds limit;

    // With 25 seconds left in the call a wait ends 10 seconds from now; with 4 left it ends at the
    // call's deadline, and Cut then tells the caller which of the two messages applies.
    Clock::time_point WaitEnd() const { return std::min(Clock::now() + kWait, at); }
    bool Passed() const { return Clock::now() >= at; }
    // Whether a wait that ended at end was cut by this deadline rather
    // than by its own 10 seconds.
    bool Cut(Clock::time_point end) const { return end >= at; }
    // A limit of 30000 reads "30 seconds", one of 1500 reads "1500 milliseconds".
    std::string Reason(const std::string& where) const {
        const auto ms = limit.count();
        const std::string span =
            ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " milliseconds";
        return "the exchange with the authority at " + where + " did not finish within its deadline of " +
               span;
    }
};

// Owns one descriptor and closes it on destruction. The empty state is -1, which is also what a
// failed socket() returns, so such a result can be wrapped before it is tested.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    // Swapping leaves the target's former descriptor with the source, whose destructor closes it;
    // nothing is closed twice.
    Socket& operator=(Socket&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Tries the addresses in the order the resolver lists them and moves the first connected socket to
// out. The sockets are non-blocking from creation, so connect returns at once and WaitFor can
// bound it; SendAll counts on the same mode.
bool Connect(const TsaUrl& url, const std::string& where, const CallDeadline& call, Socket& out,
             std::string* why) {
    addrinfo hints{};
    // Takes IPv4 and IPv6 results alike, although ParseTsaUrl accepts no IPv6 literal.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is already a number, so no service name has to be looked up.
    hints.ai_flags = AI_NUMERICSERV;
    const std::string port = std::to_string(url.port);
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(url.host.c_str(), port.c_str(), &hints, &list);
    if (rc != 0 || !list)
        return Fail(why, "the host name " + url.host + " cannot be resolved (" +
                             (rc == EAI_SYSTEM ? ErrnoText(errno) : std::string(gai_strerror(rc))) + ")");
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> hold(list, freeaddrinfo);

    // One deadline for every address of the host together.
    const auto deadline = call.WaitEnd();
    // Keeps the failure of the latest address that failed; it is reported when no address connects
    // and none timed out.
    int err = 0;
    bool timedOut = false;
    bool cut = false;
    for (const addrinfo* ai = list; ai && !timedOut; ai = ai->ai_next) {
        Socket s(socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol));
        if (s.fd() < 0) {
            err = errno;
            continue;
        }
        if (connect(s.fd(), ai->ai_addr, ai->ai_addrlen) != 0) {
            // EINPROGRESS is the normal result here and means the attempt goes on; any other error
            // moves on to the next address. A connect that succeeds at once skips this whole
            // block.
            if (errno != EINPROGRESS) {
                err = errno;
                continue;
            }
            const int w = WaitFor(s.fd(), POLLOUT, deadline);
            // The continue leaves the loop through its timedOut condition: the deadline is shared,
            // so no time remains for further addresses.
            if (w == 0) {
                cut = call.Cut(deadline);
                timedOut = true;
                continue;
            }
            if (w < 0) {
                err = errno;
                continue;
            }
            // Being writable just means that the attempt has ended; SO_ERROR tells whether it
            // succeeded.
            int soError = 0;
            socklen_t len = sizeof soError;
            if (getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
            if (soError != 0) {
                err = soError;
                continue;
            }
        }
        out = std::move(s);
        return true;
    }
    if (timedOut && cut) return Fail(why, call.Reason(where));
    if (timedOut) return Fail(why, "no connection to " + where + " within 10 seconds");
    if (err == ECONNREFUSED) return Fail(why, "connection refused by " + where);
    return Fail(why, "cannot connect to " + where + " (" + ErrnoText(err) + ")");
}

// Sends first and waits when the socket takes no more. Each wait gets a fresh end, so the 10
// seconds measure a lack of progress and not the whole transfer. A partial send resumes at sent.
bool SendAll(int fd, const std::string& bytes, const std::string& where, const CallDeadline& call,
             std::string* why) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a peer that hangs up must not raise SIGPIPE in the host.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto end = call.WaitEnd();
            const int w = WaitFor(fd, POLLOUT, end);
            if (w == 0 && call.Cut(end)) return Fail(why, call.Reason(where));
            if (w == 0) return Fail(why, "the authority at " + where + " took no data for 10 seconds");
            if (w < 0)
                return Fail(why, "the request could not be sent to " + where + " (" + ErrnoText(errno) + ")");
            continue;
        }
        // A return of 0 sets no errno, so EIO stands in for it.
        return Fail(
            why, "the request could not be sent to " + where + " (" + ErrnoText(n < 0 ? errno : EIO) + ")");
    }
    return true;
}

// Buffered reading of the answer, each wait for data bounded by kWait and
// all of them by the call's deadline.
class AnswerReader {
public:
    AnswerReader(int fd, const std::string& where, const CallDeadline& call)
        : fd_(fd), where_(where), call_(call) {}

    // One line without its CRLF (a bare LF is taken too); fails when the
    // line is longer than limit or the connection ends before it does.
    bool Line(std::string& line, size_t limit, std::string* why) {
        for (;;) {
            const size_t lf = buf_.find('\n', pos_);
            if (lf != std::string::npos) {
                size_t end = lf;
                // The test against pos_ matters for an empty line: the byte before it belongs to
                // the line already taken and must not be read as its CR.
                if (end > pos_ && buf_[end - 1] == '\r') --end;
                if (end - pos_ > limit) return Fail(why, "the authority's answer holds an over-long line");
                line.assign(buf_, pos_, end - pos_);
                pos_ = lf + 1;
                return true;
            }
            // One more byte for the CR before the LF still to come.
            if (buf_.size() - pos_ > limit + 1)
                return Fail(why, "the authority's answer holds an over-long line");
            bool closed = false;
            if (!Fill(closed, why)) return false;
            if (closed)
                return Fail(why, "the authority closed the connection before the whole answer arrived");
        }
    }

    // Whether the answer goes on with prefix; reads until there are enough
    // bytes to tell or the connection ends. Fails on an answer that ends here.
    bool NextIs(const std::string& prefix, bool& is, std::string* why) {
        // Looks ahead without moving pos_, so Line can still take the status line from its first
        // byte.
        while (buf_.size() - pos_ < prefix.size()) {
            bool closed = false;
            if (!Fill(closed, why)) return false;
            if (closed) break;
        }
        // An answer that ends after a few bytes, such as "HTT", is not an error here: it falls
        // through and sets is to false.
        if (pos_ == buf_.size()) return Fail(why, "the authority closed the connection without an answer");
        is = buf_.size() - pos_ >= prefix.size() && buf_.compare(pos_, prefix.size(), prefix) == 0;
        return true;
    }

    // Exactly n more bytes, appended to out.
    bool Exact(size_t n, std::vector<uint8_t>& out, std::string* why) {
        // Buffers all n bytes before any reach out, so callers must bound n first; both compare it
        // with kMaxBody. Bytes beyond n stay in the buffer for the next call.
        while (buf_.size() - pos_ < n) {
            bool closed = false;
            if (!Fill(closed, why)) return false;
            if (closed)
                return Fail(why, "the authority closed the connection before the whole answer arrived");
        }
        Take(n, out);
        return true;
    }

    // Everything up to the end of the connection, refused beyond limit bytes.
    bool ToClose(size_t limit, std::vector<uint8_t>& out, std::string* why) {
        for (;;) {
            // Tested before each read. The read that reports the close adds no bytes, so what Take
            // receives at the end is within limit.
            if (buf_.size() - pos_ > limit) return Fail(why, "the answer is larger than 1 MiB");
            bool closed = false;
            if (!Fill(closed, why)) return false;
            if (closed) break;
        }
        Take(buf_.size() - pos_, out);
        return true;
    }

private:
    // Needs n unread bytes in the buffer. It moves pos_ on and leaves the erasing to Fill.
    void Take(size_t n, std::vector<uint8_t>& out) {
        out.insert(out.end(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_),
                   buf_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
    }

    // On success either adds at least one byte and clears closed, or sets closed at the end of the
    // connection. It may erase consumed bytes and reset pos_, so a position found in buf_ before
    // the call is void after it.
    bool Fill(bool& closed, std::string* why) {
        // Consumed bytes go, so a long answer never sits in memory twice.
        if (pos_ == buf_.size() || pos_ >= kMaxLine) {
            // Erasing moves the unread rest down, so it waits until the buffer is used up or 8 KiB
            // have been consumed.
            buf_.erase(0, pos_);
            pos_ = 0;
        }
        for (;;) {
            // Bytes that keep coming do not extend the call past its deadline.
            if (call_.Passed()) return Fail(why, call_.Reason(where_));
            const auto end = call_.WaitEnd();
            // The wait comes before recv, so a descriptor in blocking mode, which ReadTsaAnswer
            // does not rule out, is not read until poll reports something.
            const int w = WaitFor(fd_, POLLIN, end);
            if (w == 0 && call_.Cut(end)) return Fail(why, call_.Reason(where_));
            if (w == 0) return Fail(why, "the authority at " + where_ + " sent nothing for 10 seconds");
            if (w < 0)
                return Fail(why,
                            "the answer from " + where_ + " could not be read (" + ErrnoText(errno) + ")");
            char chunk[16384];
            const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                buf_.append(chunk, static_cast<size_t>(n));
                closed = false;
                return true;
            }
            if (n == 0) {
                closed = true;
                return true;
            }
            // Readiness reported by poll need not hold when recv runs; going round again also
            // tests the call's deadline again.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return Fail(why, "the answer from " + where_ + " could not be read (" + ErrnoText(errno) + ")");
        }
    }

    // Borrowed: the reader does not close it.
    int fd_;
    // Held by reference, like the deadline below, so both must outlive the reader.
    const std::string& where_;
    const CallDeadline& call_;
    std::string buf_;
    size_t pos_ = 0;
};

// The fields that decide how the body is delimited. hasLength tells a stated length of 0 from
// none, and transferEncoding is lower case with repeated fields joined by commas.
struct AnswerHead {
    int status = 0;
    bool hasLength = false;
    uint64_t length = 0;
    std::string transferEncoding;
};

// "HTTP/1.1 200 OK" -> 200.
bool ParseStatusLine(const std::string& line, int& status) {
    // Twelve is the length of "HTTP/1.1 200"; the reason phrase may be missing.
    if (line.size() < 12 || line.compare(0, 5, "HTTP/") != 0) return false;
    const size_t space = line.find(' ');
    // In "HTTP/1.1 200 OK" the space is at 8, the digits are at 9 to 11, and index 12 must be a
    // space or the end of the line, so "2000" is refused.
    if (space == std::string::npos || space + 4 > line.size()) return false;
    for (size_t i = space + 1; i < space + 4; ++i)
        if (!IsDigit(line[i])) return false;
    if (space + 4 < line.size() && line[space + 4] != ' ') return false;
    status = (line[space + 1] - '0') * 100 + (line[space + 2] - '0') * 10 + (line[space + 3] - '0');
    return true;
}

// Leaves the reader at the first byte of the body. The kMaxHead budget runs on across interim
// answers, so an endless row of them ends in failure.
bool ReadHead(AnswerReader& reader, AnswerHead& head, std::string* why) {
    size_t used = 0;
    std::string line;
    auto next = [&]() {
        if (!reader.Line(line, kMaxLine, why)) return false;
        // The 2 stands for the line end, so empty lines use up the budget too.
        used += line.size() + 2;
        if (used > kMaxHead) return Fail(why, "the authority's answer has an over-long header");
        return true;
    };
    // Interim 1xx answers come before the final one; their fields say nothing about it.
    for (;;) {
        bool http = false;
        // Looking ahead reports a foreign protocol at once, where Line would wait for a line feed
        // that may not come.
        if (!reader.NextIs("HTTP/", http, why)) return false;
        if (!http) return Fail(why, "the authority's answer is not HTTP (no status line)");
        if (!next()) return false;
        if (!ParseStatusLine(line, head.status))
            return Fail(why, "the authority's answer has a malformed status line");
        // Reset for each status line, or a Content-Length of an interim answer would be applied to
        // the final one.
        head.hasLength = false;
        head.transferEncoding.clear();
        for (;;) {
            if (!next()) return false;
            if (line.empty()) break;
            // Folded continuation lines belong to a field this transport ignores or refuses anyway.
            if (line[0] == ' ' || line[0] == '\t') continue;
            const size_t colon = line.find(':');
            if (colon == std::string::npos || colon == 0)
                return Fail(why, "the authority's answer holds a malformed header line");
            const std::string name = LowerText(line.substr(0, colon));
            const std::string value = Trim(line.substr(colon + 1));
            if (name == "content-length") {
                uint64_t n = 0;
                const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
                // from_chars leaves n at 0 when the number exceeds 64 bits, so overflow needs its
                // own test; such a length is beyond the limit in any case.
                if (ec == std::errc::result_out_of_range) return Fail(why, "the answer is larger than 1 MiB");
                // Parsing must reach the end of the value, so a list such as "12, 12" in one field
                // is refused, while two separate fields that both say 12 pass the check below.
                if (value.empty() || ec != std::errc() || end != value.data() + value.size() ||
                    value[0] == '+')
                    return Fail(why, "the authority's answer has a malformed Content-Length");
                if (head.hasLength && head.length != n)
                    return Fail(why, "the authority's answer has conflicting Content-Length fields");
                head.hasLength = true;
                head.length = n;
            } else if (name == "transfer-encoding") {
                // Fields "gzip" and "chunked" become "gzip,chunked", which ReadAnswer refuses
                // because it takes "chunked" on its own.
                if (!head.transferEncoding.empty()) head.transferEncoding += ",";
                head.transferEncoding += LowerText(value);
            }
        }
        // 101 ends the loop although it is a 1xx status: the connection would change protocol
        // after it, so no further HTTP answer is awaited. ReadAnswer then refuses it for not being
        // 200.
        if (head.status >= 200 || head.status == 101) return true;
    }
}

// Appends the data of each chunk to body until a chunk of size 0, then reads past the trailer.
// Size line "4", data "abcd", size line "0" and an empty line give the body "abcd".
bool ReadChunked(AnswerReader& reader, std::vector<uint8_t>& body, std::string* why) {
    std::string line;
    // Chunk-size lines count against the header budget: a body cut into
    // tiny chunks with long extensions would otherwise cost far more than
    // the body limit.
    size_t framing = 0;
    for (;;) {
        if (!reader.Line(line, kMaxLine, why)) return false;
        // The 4 covers two line ends, after the size and after the data. A one-digit size line
        // thus costs 5 bytes, and 13107 of them fit the budget, the closing "0" included.
        framing += line.size() + 4;
        if (framing > kMaxHead) return Fail(why, "the authority's answer is cut into too many chunks");
        // Drops a chunk extension after the semicolon; without one find gives npos and the whole
        // line stays.
        const std::string size = Trim(line.substr(0, line.find(';')));
        uint64_t n = 0;
        // Sizes are hexadecimal, so "1a" is 26. A prefix is not understood: "0x1a" stops at the x
        // and is refused below.
        const auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), n, 16);
        if (ec == std::errc::result_out_of_range) return Fail(why, "the answer is larger than 1 MiB");
        if (size.empty() || ec != std::errc() || end != size.data() + size.size())
            return Fail(why, "the authority's answer has a malformed chunk");
        if (n == 0) break;
        // Written as a subtraction because adding a huge n to the body size could wrap. body
        // starts empty and this test keeps it within kMaxBody, so the difference cannot go below
        // zero.
        if (n > kMaxBody - body.size()) return Fail(why, "the answer is larger than 1 MiB");
        if (!reader.Exact(static_cast<size_t>(n), body, why)) return false;
        // Consumes the line end after the data. The limit of 0 makes Line fail on text found
        // there, as when the data is longer than its stated size.
        if (!reader.Line(line, 0, why)) return false;
        if (!line.empty()) return Fail(why, "the authority's answer has a malformed chunk");
    }
    // Trailer fields, up to the empty line that ends the message.
    size_t used = 0;
    for (;;) {
        if (!reader.Line(line, kMaxLine, why)) return false;
        if (line.empty()) return true;
        // The trailer has a budget of its own, apart from framing; its fields are skipped unread.
        used += line.size() + 2;
        if (used > kMaxHead) return Fail(why, "the authority's answer has an over-long trailer");
    }
}

// The unnamed namespaces of one translation unit are the same namespace, so this declares the
// function defined further down.
bool ReadAnswer(int fd, const std::string& where, const CallDeadline& call, std::vector<uint8_t>& response,
                std::string* why);

}  // namespace

// Runs the parser TSAFetch starts with and opens no connection, so a URL accepted here is not
// refused there for its form.
bool TsaUrlUsable(const std::string& url, std::string* why) {
    TsaUrl parsed;
    return ParseTsaUrl(url, parsed, why);
}

bool TSAFetch(const std::string& url, const std::vector<uint8_t>& request, std::vector<uint8_t>& response,
              std::string* why, std::chrono::milliseconds limit) {
    // Taken before the name lookup, so the time that lookup uses counts against limit.
    const CallDeadline call{Clock::now() + limit, limit};
    TsaUrl target;
    if (!ParseTsaUrl(url, target, why)) return false;
    if (request.empty()) return Fail(why, "the time-stamp request is empty");
    const std::string where = target.host + ":" + std::to_string(target.port);

    // Lives until ReadAnswer has returned, and its destructor closes the connection on each way
    // out.
    Socket socket;
    if (!Connect(target, where, call, socket, why)) return false;

    std::string message = "POST " + target.path + " HTTP/1.1\r\nHost: " + target.host;
    // Host names the port when it differs from 80, the default of the scheme.
    if (target.port != 80) message += ":" + std::to_string(target.port);
    // Asking for the connection to be closed fits ToClose, which takes the close as the end of a
    // body sent without a length.
    message +=
        "\r\nContent-Type: application/timestamp-query\r\nContent-Length: " + std::to_string(request.size()) +
        "\r\nConnection: close\r\n\r\n";
    // Copied by range, as the request is binary and may hold zero bytes.
    message.append(request.begin(), request.end());
    if (!SendAll(socket.fd(), message, where, call, why)) return false;

    return ReadAnswer(socket.fd(), where, call, response, why);
}

// The limit counts from this call, where serves the messages, and fd stays open for the caller.
// The temporary deadline lives until ReadAnswer returns, longer than the reader that refers to it.
bool ReadTsaAnswer(int fd, const std::string& where, std::vector<uint8_t>& response, std::string* why,
                   std::chrono::milliseconds limit) {
    return ReadAnswer(fd, where, CallDeadline{Clock::now() + limit, limit}, response, why);
}

namespace {

bool ReadAnswer(int fd, const std::string& where, const CallDeadline& call, std::vector<uint8_t>& response,
                std::string* why) {
    AnswerReader reader(fd, where, call);
    AnswerHead head;
    if (!ReadHead(reader, head, why)) return false;
    // Redirects fail here as well; they are not followed.
    if (head.status != 200)
        return Fail(why, "the authority answered with status " + std::to_string(head.status));

    // The content type is not checked: the reply parser judges the body,
    // and authorities differ in what they call it.
    std::vector<uint8_t> body;
    // The order matters: a transfer coding overrides Content-Length, and reading up to the close
    // is the last resort when neither is given.
    if (!head.transferEncoding.empty() && head.transferEncoding != "identity") {
        if (head.transferEncoding != "chunked")
            return Fail(why, "the authority's answer uses the transfer coding \"" + head.transferEncoding +
                                 "\", which is not supported");
        if (!ReadChunked(reader, body, why)) return false;
    } else if (head.hasLength) {
        // Compared in 64 bits, before the cast to size_t could cut the number short.
        if (head.length > kMaxBody) return Fail(why, "the answer is larger than 1 MiB");
        if (!reader.Exact(static_cast<size_t>(head.length), body, why)) return false;
    } else if (!reader.ToClose(kMaxBody, body, why)) {
        return false;
    }
    // Also catches a Content-Length of 0, for which Exact succeeds without reading.
    if (body.empty()) return Fail(why, "the authority answered with an empty body");
    response = std::move(body);
    return true;
}

}  // namespace

}  // namespace zorva
