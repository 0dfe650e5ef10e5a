// The report functions' pattern calls on the engine's own matcher beside the
// peer library's interpreter (no JIT): REGEXMATCH-, REGEXREPLACE- and
// REGEXEXTRACT-like calls (IsMatch, Replace, Extract) over 100,000 short
// texts (e-mail addresses, dates, words) and over one text of 1 MB made of
// the same pieces. Both sides compile each pattern once, outside the clock.
// Each timing is the best of 3 runs; both sides must agree on the results.
//
// Goals: the engine within 3x of the peer on the short texts and within 5x
// on the long one (sums over the workloads of each group).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "report/rpt_regex.h"

// Times the same pattern operations on two matchers and checks that their results agree.
// BM_ReportRegex draws the texts from Lcg through Piece, and RunGroup compiles a pattern for both
// sides and passes RunOurs and RunPeer to Best. The two checksums that come back decide agreement,
// while the times add up to one ratio per group. The peer is reached through these free functions
// with PeerRegex left incomplete, so its own headers stay out of this code.
struct PeerRegex;
PeerRegex* PeerRegexCompile(const std::string& pattern);
void PeerRegexFree(PeerRegex* r);
bool PeerRegexIsMatch(PeerRegex* r, const std::string& subject);
std::string PeerRegexReplace(PeerRegex* r, const std::string& subject, const std::string& replacement);
bool PeerRegexExtract(PeerRegex* r, const std::string& subject, int group, std::string& text);

namespace {

constexpr int kTexts = 100000;
constexpr size_t kLongBytes = 1000000;
constexpr int kRuns = 3;

// A linear congruential generator with a fixed start state, so a new Lcg always yields the same
// sequence. The 64-bit state wraps on overflow, which serves as the modulus.
struct Lcg {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // With a power-of-two modulus the low bits repeat after short periods, and callers reduce
        // the value with small remainders, so the upper 31 bits are returned.
        return static_cast<uint32_t>(state >> 33);
    }
};

// Piece indexes these three tables with the literal remainders 14, 4 and 3. A changed table needs
// the matching literal changed, or entries are never drawn or the read runs past the end.
const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit",    "amet",  "report", "total",
                              "page",  "group", "band",  "detail", "order", "value",  "quota"};
const char* const kHosts[] = {"example", "mail", "corp", "post"};
const char* const kTlds[] = {"com", "org", "net"};

std::string Piece(Lcg& g) {
    char buf[96];
    switch (g.Next() % 3) {
        case 0:
            // The longest address is 28 characters (6 + 1 + 6 + 3 digits + 1 + 7 + 1 + 3), well
            // inside buf.
            std::snprintf(buf, sizeof buf, "%s.%s%u@%s.%s", kWords[g.Next() % 14], kWords[g.Next() % 14],
                          g.Next() % 1000, kHosts[g.Next() % 4], kTlds[g.Next() % 3]);
            return buf;
        case 1:
            // Years run from 1990 to 2029, and days stop at 28 so that the date exists in any
            // month.
            std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", 1990 + g.Next() % 40, 1 + g.Next() % 12,
                          1 + g.Next() % 28);
            return buf;
        default: {
            std::string s;
            const uint32_t n = 1 + g.Next() % 4;
            for (uint32_t i = 0; i < n; ++i) {
                if (i) s += ' ';
                s += kWords[g.Next() % 14];
            }
            return s;
        }
    }
}

// RunOurs and RunPeer read replacement for kind 1 and group for kind 2; the other rows fill these
// fields with placeholders.
struct Op {
    const char* name;
    const char* pattern;
    int kind;  // 0 IsMatch, 1 Replace, 2 Extract
    const char* replacement;
    int group;
};

const Op kShortOps[] = {
    {"match email", "^[\\w.]+@\\w+\\.(com|org)$", 0, "", 0},
    {"match date", "\\d{4}-\\d\\d-\\d\\d", 0, "", 0},
    {"replace date", "(\\d{4})-(\\d\\d)-(\\d\\d)", 1, "$3.$2.$1", 0},
    {"replace vowels", "[aeiou]+", 1, "_", 0},
    {"extract host", "@(\\w+)\\.", 2, "", 1},
    {"extract word", "([a-z]+)\\s+([a-z]+)$", 2, "", 2},
};

// "match rare" finds nothing: an address may be followed by a space and a date, but no year begins
// with 9999, so the search cannot stop early on a hit. "extract tail" aims at the END2024 that
// BM_ReportRegex appends, as the pieces hold no capitals.
const Op kLongOps[] = {
    {"match rare", "@corp\\.net 9999", 0, "", 0},
    {"replace date", "(\\d{4})-(\\d\\d)-(\\d\\d)", 1, "$3.$2.$1", 0},
    {"replace words", "[a-z]+", 1, "w", 0},
    {"extract tail", "END(\\d+)", 2, "", 1},
};

// One workload over the texts on one side; a checksum of its results.
uint64_t RunOurs(zorva::TRptRegex& re, const Op& op, const std::vector<std::string>& texts) {
    uint64_t sum = 0;
    for (const std::string& t : texts) {
        if (op.kind == 0) {
            sum += re.IsMatch(t) ? 1 : 0;
        } else if (op.kind == 1) {
            sum += re.Replace(t, op.replacement).size();
        } else {
            const zorva::TRptValue v = re.Extract(t, op.group);
            // The extra 1 separates an empty capture from no match: null adds 0, an empty text 1,
            // and "2024" adds 5. RunPeer must count the same way for the sums to be comparable.
            sum += v.kind == zorva::kRptVNull ? 0 : 1 + v.text.size();
        }
    }
    return sum;
}

uint64_t RunPeer(PeerRegex* re, const Op& op, const std::vector<std::string>& texts) {
    uint64_t sum = 0;
    std::string text;
    for (const std::string& t : texts) {
        if (op.kind == 0) {
            sum += PeerRegexIsMatch(re, t) ? 1 : 0;
        } else if (op.kind == 1) {
            sum += PeerRegexReplace(re, t, op.replacement).size();
        } else {
            sum += PeerRegexExtract(re, t, op.group, text) ? 1 + text.size() : 0;
        }
    }
    return sum;
}

// Runs f kRuns times and returns the shortest time in seconds. result is overwritten on each run,
// so the caller gets the checksum of the last one.
template <class F>
double Best(F&& f, uint64_t& result) {
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        result = f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Returns whether the checksums agreed, not whether the goal was met: a slow engine prints
// "missed" and still returns true. A pattern the peer refuses ends the group at once, without the
// closing "all" line.
bool RunGroup(const char* title, const Op* ops, size_t count, const std::vector<std::string>& texts,
              double goal) {
    std::printf("\n%s\n%-16s %11s %11s %8s  %s\n", title, "workload", "engine_ms", "peer_ms", "ratio",
                "results");
    double ours = 0;
    double peer = 0;
    bool agree = true;
    for (size_t i = 0; i < count; ++i) {
        const Op& op = ops[i];
        zorva::TRptRegex re(op.pattern);
        PeerRegex* pr = PeerRegexCompile(op.pattern);
        if (!pr) {
            std::printf("%-16s peer refused the pattern\n", op.name);
            return false;
        }
        uint64_t a = 0;
        uint64_t b = 0;
        const double ta = Best([&] { return RunOurs(re, op, texts); }, a);
        const double tb = Best([&] { return RunPeer(pr, op, texts); }, b);
        // Both timings must be over by here, since the peer's lambda uses pr.
        PeerRegexFree(pr);
        ours += ta;
        peer += tb;
        agree = agree && a == b;
        std::printf("%-16s %11.2f %11.2f %8.2f  %s\n", op.name, ta * 1e3, tb * 1e3, ta / tb,
                    a == b ? "agree" : "DIFFER");
    }
    // A ratio of sums, so long workloads weigh more: 30 ms against 10 and 1 ms against 1 give 31 /
    // 11 = 2.82, not the mean of 2.
    const double ratio = ours / peer;
    std::printf("%-16s %11.2f %11.2f %8.2f  goal <= %.0f: %s\n", "all", ours * 1e3, peer * 1e3, ratio, goal,
                ratio <= goal && agree ? "met" : "missed");
    return agree;
}

void BM_ReportRegex(benchmark::State& state) {
    Lcg g;
    std::vector<std::string> shortTexts;
    shortTexts.reserve(kTexts);
    for (int i = 0; i < kTexts; ++i) shortTexts.push_back(Piece(g));
    std::string longText;
    // Ends with the first piece that reaches the limit, so the text overshoots by at most 28 bytes
    // before the tail is added.
    while (longText.size() < kLongBytes) {
        longText += Piece(g);
        longText += ' ';
    }
    longText += "END2024";
    const std::vector<std::string> longTexts = {longText};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bool ok = RunGroup("100,000 short texts", kShortOps, std::size(kShortOps), shortTexts, 3);
        // RunGroup stands left of && so that the long group runs and prints even when the short
        // one has failed.
        ok = RunGroup("one text of 1 MB", kLongOps, std::size(kLongOps), longTexts, 5) && ok;
        if (!ok) state.SkipWithError("the two sides disagree");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

}  // namespace

// The manual time covers the whole iteration, both sides and all repeats, so the figures to
// compare are those RunGroup prints. One iteration is enough because Best already repeats each
// workload.
BENCHMARK(BM_ReportRegex)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
