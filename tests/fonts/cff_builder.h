#pragma once

// Small CFF programs written out structure by structure, so that a test
// shows the DICT entries and tables its case is about. Every offset in a
// Top or font DICT uses the 5-byte form unless a test asks otherwise.

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace cfftest {

inline std::string U16(uint32_t v) {
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

// DICT integers: the shortest form, or the 5-byte form.
inline std::string Int(int32_t v) {
    if (v >= -107 && v <= 107) return std::string(1, static_cast<char>(v + 139));
    if (v >= 108 && v <= 1131)
        return {static_cast<char>((v - 108) / 256 + 247), static_cast<char>((v - 108) % 256)};
    if (v >= -1131 && v <= -108)
        return {static_cast<char>((-v - 108) / 256 + 251), static_cast<char>((-v - 108) % 256)};
    if (v >= -32768 && v <= 32767) return "\x1c" + U16(static_cast<uint16_t>(v));
    const auto u = static_cast<uint32_t>(v);
    return "\x1d" + U16(u >> 16) + U16(u & 0xFFFF);
}

inline std::string Int5(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return "\x1d" + U16(u >> 16) + U16(u & 0xFFFF);
}

// A DICT real from its decimal text ("0.002", "-2.25", "1E-3").
inline std::string Real(const std::string& text) {
    std::vector<int> nibbles;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') nibbles.push_back(c - '0');
        if (c == '.') nibbles.push_back(0xA);
        if (c == '-') nibbles.push_back(0xE);
        if (c == 'E') {
            if (i + 1 < text.size() && text[i + 1] == '-') {
                nibbles.push_back(0xC);
                ++i;
            } else {
                nibbles.push_back(0xB);
            }
        }
    }
    nibbles.push_back(0xF);
    if (nibbles.size() % 2) nibbles.push_back(0xF);
    std::string out = "\x1e";
    for (size_t i = 0; i < nibbles.size(); i += 2)
        out += static_cast<char>((nibbles[i] << 4) | nibbles[i + 1]);
    return out;
}

inline std::string Op(int op) {
    if (op >= 1200) return {'\x0c', static_cast<char>(op - 1200)};
    return std::string(1, static_cast<char>(op));
}

inline std::string Index(const std::vector<std::string>& objects) {
    if (objects.empty()) return std::string(2, '\0');
    size_t total = 1;
    for (const std::string& o : objects) total += o.size();
    const int offSize = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : 3;
    std::string out = U16(static_cast<uint32_t>(objects.size())) + static_cast<char>(offSize);
    auto put = [&](size_t v) {
        for (int i = offSize - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    size_t off = 1;
    put(off);
    for (const std::string& o : objects) put(off += o.size());
    for (const std::string& o : objects) out += o;
    return out;
}

// Type 2 charstring pieces: a number and an operator.
inline std::string N(int v) {
    if (v >= -107 && v <= 107) return std::string(1, static_cast<char>(v + 139));
    return "\x1c" + U16(static_cast<uint16_t>(v));
}

struct FontDictSpec {
    std::string extra;  // entries before Private, e.g. a FontMatrix
    std::string privateExtra;
    std::vector<std::string> subrs;
};

struct CffSpec {
    bool cid = false;
    std::vector<std::string> charStrings;
    std::vector<std::string> strings;  // after the ROS strings of a CID program
    std::vector<std::string> globalSubrs;
    std::string topExtra;  // entries written first in the Top DICT
    bool writeCharStrings = true;
    // Name-keyed programs.
    bool withPrivate = true;
    std::string privateExtra;
    std::vector<std::string> localSubrs;
    int charsetOffset = -1;  // 0..2: predefined; -1: the charset table below
    std::string charset;     // format byte and data
    int encodingOffset = 0;  // 0..1: predefined; -1: the encoding table below
    std::string encoding;
    bool tablesLast = false;  // charset and encoding behind the Private DICT
    // CID-keyed programs.
    std::vector<FontDictSpec> fds;
    std::string fdSelect;  // format byte and data; empty: no FDSelect entry
};

// A Private DICT with its Subrs INDEX right behind it.
inline std::string PrivateBlock(const std::string& extra, const std::vector<std::string>& subrs,
                                size_t& dictSize) {
    const std::string subrsEntry = subrs.empty() ? "" : Int5(static_cast<int32_t>(extra.size() + 6)) + Op(19);
    const std::string dict = extra + subrsEntry;
    dictSize = dict.size();
    return dict + (subrs.empty() ? "" : Index(subrs));
}

inline std::string Build(const CffSpec& s) {
    std::vector<std::string> strings;
    if (s.cid) strings = {"Adobe", "Identity"};
    strings.insert(strings.end(), s.strings.begin(), s.strings.end());

    struct Layout {
        int32_t charset = 0, encoding = 0, fdSelect = 0, charStrings = 0, priv = 0, privSize = 0, fdArray = 0;
    };
    auto topDict = [&](const Layout& l) {
        std::string d = s.topExtra;
        if (s.cid) d += Int(391) + Int(392) + Int(0) + Op(1230);
        d += (s.charsetOffset >= 0 ? Int(s.charsetOffset) : Int5(l.charset)) + Op(15);
        if (!s.cid) d += (s.encodingOffset >= 0 ? Int(s.encodingOffset) : Int5(l.encoding)) + Op(16);
        if (s.cid && !s.fdSelect.empty()) d += Int5(l.fdSelect) + Op(1237);
        if (s.writeCharStrings) d += Int5(l.charStrings) + Op(17);
        if (!s.cid && s.withPrivate) d += Int5(l.privSize) + Int5(l.priv) + Op(18);
        if (s.cid) d += Int5(l.fdArray) + Op(1236);
        return d;
    };
    const std::string head = std::string("\x01\x00\x04\x04", 4) + Index({"Test"});
    const size_t topSize = Index({topDict({})}).size();
    const std::string middle = Index(strings) + Index(s.globalSubrs);

    Layout l;
    size_t at = head.size() + topSize + middle.size();
    std::string tail;
    auto place = [&](const std::string& bytes) {
        const auto pos = static_cast<int32_t>(at);
        tail += bytes;
        at += bytes.size();
        return pos;
    };
    auto placeTables = [&] {
        if (s.charsetOffset < 0) l.charset = place(s.charset);
        if (!s.cid && s.encodingOffset < 0) l.encoding = place(s.encoding);
    };
    if (!s.tablesLast) placeTables();
    if (s.cid && !s.fdSelect.empty()) l.fdSelect = place(s.fdSelect);
    l.charStrings = place(Index(s.charStrings));
    if (!s.cid && s.withPrivate) {
        size_t dictSize = 0;
        l.priv = place(PrivateBlock(s.privateExtra, s.localSubrs, dictSize));
        l.privSize = static_cast<int32_t>(dictSize);
    }
    if (s.tablesLast) placeTables();
    if (s.cid) {
        // Font DICTs have a fixed size, so the FDArray's length is known
        // before the Private blocks behind it are placed.
        std::vector<std::string> dicts;
        for (const FontDictSpec& fd : s.fds) dicts.push_back(fd.extra + Int5(0) + Int5(0) + Op(18));
        const size_t fdArrayStart = at;
        size_t blockAt = fdArrayStart + Index(dicts).size();
        std::string blocks;
        dicts.clear();
        for (const FontDictSpec& fd : s.fds) {
            size_t dictSize = 0;
            const std::string block = PrivateBlock(fd.privateExtra, fd.subrs, dictSize);
            dicts.push_back(fd.extra + Int5(static_cast<int32_t>(dictSize)) +
                            Int5(static_cast<int32_t>(blockAt)) + Op(18));
            blocks += block;
            blockAt += block.size();
        }
        l.fdArray = place(Index(dicts));
        place(blocks);
    }
    return head + Index({topDict(l)}) + middle + tail;
}

// Charset format 0 for the given values of glyphs 1, 2, ...
inline std::string Charset0(const std::vector<uint16_t>& values) {
    std::string out(1, '\0');
    for (uint16_t v : values) out += U16(v);
    return out;
}

// Calls check on every prefix of program and on the program with each byte
// replaced by each of the damage values in turn.
template <class Check>
void EveryPrefixAndByte(const std::string& program, std::initializer_list<char> damage, Check check) {
    for (size_t len = 0; len < program.size(); ++len) check(program.substr(0, len));
    for (size_t at = 0; at < program.size(); ++at)
        for (char b : damage) {
            std::string bad = program;
            bad[at] = b;
            check(bad);
        }
}

// Damage for a real program too large to try every byte: its front (header,
// INDEXes, Top DICT) byte by byte, then cuts and single-byte damage spread
// over the rest, drawn from seed.
template <class Check>
void SampledDamage(const std::string& program, unsigned seed, Check check) {
    if (program.empty()) return;
    for (size_t at = 0; at < 200 && at < program.size(); ++at)
        for (char b : {'\x00', '\x1d', '\xff'}) {
            std::string bad = program;
            bad[at] = b;
            check(bad);
        }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> pos(0, program.size() - 1);
    for (int i = 0; i < 60; ++i) check(program.substr(0, pos(rng)));
    for (int i = 0; i < 300; ++i) {
        std::string bad = program;
        bad[pos(rng)] = static_cast<char>(rng() & 0xFF);
        check(bad);
    }
}

}  // namespace cfftest
