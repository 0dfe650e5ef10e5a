// The regular-expression workload through the peer library's interpreter
// (no JIT): compile once per pattern, then match, substitute and extract.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <string>

// A compiled pattern with one match block that every match overwrites, so a handle must not be
// used by two threads at once.
struct PeerRegex {
    pcre2_code* code = nullptr;
    pcre2_match_data* md = nullptr;
};

// With no options set, patterns and subjects are matched as bytes, not as UTF-8. A bad pattern
// gives null; otherwise the caller owns the result and releases it with PeerRegexFree.
PeerRegex* PeerRegexCompile(const std::string& pattern) {
    int err = 0;
    PCRE2_SIZE off = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &err, &off, nullptr);
    if (!code) return nullptr;
    auto* r = new PeerRegex;
    r->code = code;
    // Sized from the pattern, the block has room for all its groups, so a successful match returns
    // a positive count.
    r->md = pcre2_match_data_create_from_pattern(code, nullptr);
    return r;
}

void PeerRegexFree(PeerRegex* r) {
    if (!r) return;
    pcre2_match_data_free(r->md);
    pcre2_code_free(r->code);
    delete r;
}

// Errors are negative like a plain non-match, so both come back as false.
bool PeerRegexIsMatch(PeerRegex* r, const std::string& subject) {
    return pcre2_match(r->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, r->md,
                       nullptr) >= 0;
}

std::string PeerRegexReplace(PeerRegex* r, const std::string& subject, const std::string& replacement) {
    std::string out(subject.size() * 2 + 64, '\0');
    for (;;) {
        PCRE2_SIZE outLen = out.size();
        const int rc =
            pcre2_substitute(r->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                             PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, r->md, nullptr,
                             reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
                             reinterpret_cast<PCRE2_UCHAR*>(out.data()), &outLen);
        if (rc == PCRE2_ERROR_NOMEMORY) {
            // The overflow option makes the library report the length it needs, terminating zero
            // included, so the next pass fits.
            out.resize(outLen);
            continue;
        }
        // Without a match the count is 0 and the subject comes back unchanged; an empty string can
        // mean an error or an empty result.
        if (rc < 0) return std::string();
        out.resize(outLen);
        return out;
    }
}

// False when there is no match or the group took no part.
bool PeerRegexExtract(PeerRegex* r, const std::string& subject, int group, std::string& text) {
    const int rc = pcre2_match(r->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                               r->md, nullptr);
    if (rc < 0) return false;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(r->md);
    // rc is one more than the highest group that matched. For (a)|(b), subject "a" gives 2, so
    // group 2 fails the first test; subject "b" gives 3 and group 1 is unset.
    if (group >= rc || ov[2 * group] == PCRE2_UNSET) return false;
    text.assign(subject, ov[2 * group], ov[2 * group + 1] - ov[2 * group]);
    return true;
}
