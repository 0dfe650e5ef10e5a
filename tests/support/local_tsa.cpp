/*
 * Runs a time-stamp responder as a python3 child process and steers it through files in a
 * temporary folder. The constructor makes key, certificate and configuration with openssl, writes
 * the script and the first mode, then calls Start(), which spawns the child and reads its port
 * from the first line it prints. After that Answer() writes the mode file, the script reads it at
 * each POST, and Requests(), LastHead() and LastBody() read what the script logged. A failed step
 * leaves its text in problem_ and ends the setup, so a test has to check Problem() before it uses
 * Url().
 */
#include "support/local_tsa.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "support/oracle.h"

// Handed to the child as its environment, so python3 finds openssl through the same PATH as the
// test.
extern char** environ;

namespace testsupport {

namespace {

// The responder. argv: folder, openssl ts configuration. It logs each POST
// into the folder before answering, so the log is complete when the client
// has its answer, and reads the answer mode from folder/mode each time.
const char kResponder[] = R"PY(
import http.server, os, subprocess, sys, threading

folder, config = sys.argv[1], sys.argv[2]
LIMIT = 1024 * 1024
KIND = 'Content-Type: application/timestamp-reply'

def path(name):
    return os.path.join(folder, name)

def watch_parent():
    # The test holds the other end of stdin: when it goes, so does this.
    sys.stdin.buffer.read()
    os._exit(0)

def reply(query):
    with open(path('q.tsq'), 'wb') as f:
        f.write(query)
    if os.path.exists(path('r.tsr')):
        os.remove(path('r.tsr'))
    subprocess.run(['openssl', 'ts', '-reply', '-config', config, '-queryfile', path('q.tsq'),
                    '-out', path('r.tsr')], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not os.path.exists(path('r.tsr')):
        return b''
    with open(path('r.tsr'), 'rb') as f:
        return f.read()

def message(status, fields, payload, version='HTTP/1.0'):
    head = '%s %d Answer\r\n' % (version, status) + ''.join(f + '\r\n' for f in fields) + '\r\n'
    return head.encode('ascii') + payload

def chunked(payload):
    out = b''
    step = len(payload) // 3 + 1
    for i in range(0, len(payload), step):
        piece = payload[i:i + step]
        out += b'%x;piece=1\r\n' % len(piece) + piece + b'\r\n'
    return out + b'0\r\nX-Trailer: 1\r\n\r\n'

def answer(mode, query, port):
    if mode == 'grant':
        tsr = reply(query)
        return message(200, [KIND, 'Content-Length: %d' % len(tsr)], tsr)
    if mode == 'grant-chunked':
        return message(200, [KIND, 'Transfer-Encoding: chunked'], chunked(reply(query)), 'HTTP/1.1')
    if mode == 'grant-until-close':
        return message(200, [KIND], reply(query))
    if mode == 'status-500':
        return message(500, ['Content-Type: text/plain', 'Content-Length: 5'], b'error')
    if mode == 'redirect':
        return message(302, ['Location: http://127.0.0.1:%d/elsewhere' % port, 'Content-Length: 0'], b'')
    if mode == 'empty':
        return message(200, [KIND, 'Content-Length: 0'], b'')
    if mode == 'truncated':
        tsr = reply(query)
        return message(200, [KIND, 'Content-Length: %d' % (len(tsr) + 100)], tsr)
    if mode == 'at-limit':
        return message(200, [KIND, 'Content-Length: %d' % LIMIT], b'0' * LIMIT)
    if mode == 'over-limit':
        return message(200, [KIND, 'Content-Length: %d' % (LIMIT + 1)], b'0' * (LIMIT + 1))
    if mode == 'over-limit-until-close':
        return message(200, [KIND], b'0' * (LIMIT + 1))
    if mode == 'over-limit-chunked':
        return message(200, [KIND, 'Transfer-Encoding: chunked'], chunked(b'0' * (LIMIT + 1)), 'HTTP/1.1')
    if mode == 'interim':
        tsr = reply(query)
        return b'HTTP/1.1 100 Continue\r\n\r\n' + message(200, [KIND, 'Content-Length: %d' % len(tsr)], tsr,
                                                         'HTTP/1.1')
    if mode == 'unsupported-coding':
        return message(200, [KIND, 'Transfer-Encoding: gzip, chunked'], chunked(reply(query)), 'HTTP/1.1')
    if mode == 'tiny-chunks':
        tsr = reply(query)
        pieces = b''.join(b'1;%s\r\n%s\r\n' % (b'e' * 40, tsr[i:i + 1]) for i in range(len(tsr)))
        return message(200, [KIND, 'Transfer-Encoding: chunked'], pieces + b'0\r\n\r\n', 'HTTP/1.1')
    if mode == 'bad-status':
        return b'HTTP/1.1 2000 OK\r\nContent-Length: 0\r\n\r\n'
    if mode == 'not-http':
        return reply(query)
    return message(400, ['Content-Length: 0'], b'')

class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get('Content-Length') or 0)
        query = self.rfile.read(length)
        head = '%s %s %s\n' % (self.command, self.path, self.request_version)
        head += ''.join('%s: %s\n' % field for field in self.headers.items())
        with open(path('last.body'), 'wb') as f:
            f.write(query)
        with open(path('last.head'), 'w') as f:
            f.write(head)
        count = 0
        if os.path.exists(path('count')):
            with open(path('count')) as f:
                count = int(f.read())
        with open(path('count'), 'w') as f:
            f.write(str(count + 1))
        with open(path('mode')) as f:
            mode = f.read().strip()
        self.close_connection = True
        try:
            self.wfile.write(answer(mode, query, self.server.server_address[1]))
            self.wfile.flush()
        except OSError:
            pass  # the client may refuse an answer before its end

server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
threading.Thread(target=watch_parent, daemon=True).start()
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// Each string must equal one that answer() in the script compares with; a mode unknown there is
// answered with status 400.
const char* ModeName(TsaAnswer how) {
    // There is no default label, so a compiler that checks enum switches can report an enumerator
    // left out here.
    switch (how) {
        case TsaAnswer::Grant:
            return "grant";
        case TsaAnswer::GrantChunked:
            return "grant-chunked";
        case TsaAnswer::GrantUntilClose:
            return "grant-until-close";
        case TsaAnswer::Status500:
            return "status-500";
        case TsaAnswer::Redirect:
            return "redirect";
        case TsaAnswer::EmptyBody:
            return "empty";
        case TsaAnswer::Truncated:
            return "truncated";
        case TsaAnswer::BodyAtLimit:
            return "at-limit";
        case TsaAnswer::OverLimit:
            return "over-limit";
        case TsaAnswer::OverLimitUntilClose:
            return "over-limit-until-close";
        case TsaAnswer::OverLimitChunked:
            return "over-limit-chunked";
        case TsaAnswer::Interim:
            return "interim";
        case TsaAnswer::UnsupportedCoding:
            return "unsupported-coding";
        case TsaAnswer::NotHttp:
            return "not-http";
        case TsaAnswer::TinyChunks:
            return "tiny-chunks";
        case TsaAnswer::BadStatusLine:
            return "bad-status";
    }
    // Reached only by a value that is none of the enumerators.
    return "grant";
}

// Runs openssl; the empty string when it succeeds, else its output.
std::string OpensslStep(std::vector<std::string> args) {
    // The program name goes in front, which makes args[1] the subcommand: a failing "req" step
    // reads "openssl req failed: " and the tool's output. args is a copy, so the caller's list
    // stays as it was.
    args.insert(args.begin(), "openssl");
    const ToolResult r = RunTool(args);
    if (r.status == 0) return "";
    return "openssl " + args[1] + " failed: " + r.output;
}

// A decimal number that is all of text (a line feed after it allowed), else -1.
int NumberIn(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // from_chars skips no blanks and stops at the first character that is no digit. "12\n" gives
    // 12; "12x" stops before the x, so end is not the end of the text and the result is -1, as it
    // is for empty text and for a number too large for int.
    int value = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return (text.empty() || ec != std::errc() || end != text.data() + text.size()) ? -1 : value;
}

}  // namespace

// Looks for python3 at the very path that Start() spawns, not along PATH; openssl is run once,
// which proves that it starts as well as that it exists.
std::string LocalTsa::MissingTool() {
    if (access("/usr/bin/python3", X_OK) != 0) return "python3";
    if (RunTool({"openssl", "version"}).status != 0) return "openssl";
    return "";
}

// Only the exact text "true" counts, so CI=1 gives false. The null test comes first because a
// std::string must not be built from a null pointer.
bool LocalTsa::UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// The steps depend on each other: the request needs the key, the certificate needs the request and
// ext.cnf, and the configuration names them all.
LocalTsa::LocalTsa(const SignFixtures& pki) : rootPem_(pki.P("root.pem")) {
    // openssl ts refuses a signer whose certificate does not have timeStamping as its sole and
    // critical extended key usage.
    WriteFile(dir_.Path("ext.cnf"),
              "[tsa]\nbasicConstraints=CA:false\nkeyUsage=critical,digitalSignature\n"
              "extendedKeyUsage=critical,timeStamping\n");
    // -nodes leaves the key without a passphrase; the responder runs openssl unattended and could
    // not enter one.
    problem_ = OpensslStep({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", dir_.Path("tsa.key"), "-out",
                            dir_.Path("tsa.csr"), "-subj", "/CN=Zorva Test Time-Stamp Authority"});
    // -CAserial keeps the serial file in this object's folder; by default openssl would put it
    // beside the root certificate, which belongs to the fixtures. -extensions picks the [tsa]
    // section of ext.cnf.
    if (problem_.empty())
        problem_ = OpensslStep({"x509", "-req", "-in", dir_.Path("tsa.csr"), "-CA", rootPem_, "-CAkey",
                                pki.P("root.key"), "-CAserial", dir_.Path("ca.srl"), "-CAcreateserial",
                                "-days", "30", "-out", dir_.Path("tsa.pem"), "-extfile", dir_.Path("ext.cnf"),
                                "-extensions", "tsa"});
    // Without a certificate there is nothing to serve. pid_ is still -1 and port_ 0, so the
    // destructor has no process to stop.
    if (!problem_.empty()) return;
    // openssl ts takes a token's serial number from this file and writes the next one back, so
    // successive tokens differ.
    WriteFile(dir_.Path("tsa_serial"), "01\n");
    // A query whose digest is not in the digests list is rejected by openssl ts, so a test that
    // uses another hash must extend the list.
    WriteFile(ConfigPath(), std::string("[tsa]\ndefault_tsa = local_tsa\n[local_tsa]\n") +
                                "serial = " + dir_.Path("tsa_serial") + "\n" +
                                "crypto_device = builtin\n"
                                "signer_cert = " +
                                CertPath() + "\n" + "certs = " + rootPem_ + "\n" +
                                "signer_key = " + dir_.Path("tsa.key") + "\n" +
                                "signer_digest = sha256\n"
                                "default_policy = " +
                                kDefaultPolicy + "\n" + "other_policies = " + kOtherPolicy + "\n" +
                                "digests = sha256, sha384, sha512, sha1\n"
                                "accuracy = secs:1\n"
                                "ordering = yes\n"
                                "tsa_name = yes\n"
                                "ess_cert_id_chain = no\n"
                                "ess_cert_id_alg = sha256\n");
    WriteFile(dir_.Path("responder.py"), kResponder);
    // The script opens the mode file without testing for it, so it has to exist before the first
    // POST can arrive.
    Answer(TsaAnswer::Grant);
    Start();
}

// Connects the child's stdin and stdout to two pipes and blocks until it has printed its port or
// closed its output. Once the child runs, pid_ is set, so the destructor also reaps a responder
// that failed to report a port.
void LocalTsa::Start() {
    int in[2], out[2];
    // Close-on-exec keeps the parent's ends out of the child. If it inherited in[1], it would hold
    // its own stdin open and never see the end that tells it to exit.
    if (pipe2(in, O_CLOEXEC) != 0) {
        problem_ = "no pipe for the responder";
        return;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        problem_ = "no pipe for the responder";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made as descriptors 0 and 1 do not carry the close-on-exec flag, so they survive
    // into python3.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string log = dir_.Path("responder.log");
    // Python's error output goes to a file, from which the text for problem_ is taken when no port
    // arrives.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string script = dir_.Path("responder.py");
    const std::string folder = dir_.Path("");
    const std::string config = ConfigPath();
    // argv holds bare pointers into script, folder and config, so these strings must live until
    // posix_spawn returns.
    char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()),
                    const_cast<char*>(folder.c_str()), const_cast<char*>(config.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself and does not search PATH.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // While the parent held this end open, the read loop below would never see the end of output
    // from a child that died early.
    close(out[1]);
    // Stored before rc is tested, so the destructor closes it after a failed spawn too.
    parentEnd_ = in[1];
    if (rc != 0) {
        close(out[0]);
        problem_ = "python3 could not be started";
        return;
    }
    pid_ = pid;
    // The first line is the port; an early end of output means it failed.
    std::string line;
    char c = 0;
    ssize_t n = 0;
    while ((n = read(out[0], &c, 1)) == 1 && c != '\n') line += c;
    // The port is the only thing the script prints; its request log is silenced and openssl's
    // output is discarded.
    close(out[0]);
    const int port = NumberIn(line);
    // An empty line comes out of NumberIn() as -1 and is caught here, as is 0.
    if (port <= 0 || port > 65535) {
        problem_ = "the responder did not start: " + ReadFile(log);
        return;
    }
    port_ = port;
}

LocalTsa::~LocalTsa() {
    // The test matters: kill() with -1 would signal every process the user may signal. Waiting
    // afterwards reaps the child and makes sure it has stopped using the folder before dir_ is
    // destroyed.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (parentEnd_ >= 0) close(parentEnd_);
}

// path must start with a slash, as it directly follows the port.
std::string LocalTsa::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Call this between requests. The handler reads the file while it serves a POST, so a change made
// meanwhile may or may not reach that answer.
void LocalTsa::Answer(TsaAnswer how) { WriteFile(dir_.Path("mode"), ModeName(how)); }

// The script creates the file at the first POST, so its absence means 0. It is rewritten in place,
// so read it once the client has its answer.
int LocalTsa::Requests() const {
    if (!std::filesystem::exists(dir_.Path("count"))) return 0;
    return NumberIn(ReadFile(dir_.Path("count")));
}

std::string LocalTsa::LastHead() const {
    return std::filesystem::exists(dir_.Path("last.head")) ? ReadFile(dir_.Path("last.head")) : "";
}

// An empty result can mean no POST yet or a POST without a body; Requests() tells them apart.
std::string LocalTsa::LastBody() const {
    return std::filesystem::exists(dir_.Path("last.body")) ? ReadFile(dir_.Path("last.body")) : "";
}

}  // namespace testsupport
