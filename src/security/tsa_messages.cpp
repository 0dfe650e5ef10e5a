/*
 * Encodes time-stamp requests, reads an authority's answer and splices a token into a CMS
 * signature, all on byte vectors with int offsets. Reading rests on AsnTLV, which bounds an
 * element by the buffer; ReadWithin adds the bound of the enclosing element. Writing rests on Tlv,
 * whose empty result means the content was too long. The splice first records offsets with
 * LocateFirstSignerInfo, then rebuilds each enclosing element from the signer outward, because a
 * longer child changes the length of every parent. No state is kept between calls.
 */
#include "security/tsa_messages.h"

#include <climits>
#include <cstddef>
#include <utility>

namespace zorva {

namespace {

// Tlv writes at most three length bytes, so raising this needs another length branch there;
// otherwise the top byte would be lost.
constexpr uint32_t kTlvMaxContent = 0xFFFFFF;

// id-ct-TSTInfo 1.2.840.113549.1.9.16.1.4, complete with its header.
constexpr uint8_t kTstInfoOid[] = {0x06, 0x0B, 0x2A, 0x86, 0x48, 0x86, 0xF7,
                                   0x0D, 0x01, 0x09, 0x10, 0x01, 0x04};
constexpr const char* kTimeStampTokenOid = "1.2.840.113549.1.9.16.2.14";

// One element read by AsnTLV, with its offsets.
struct Elem {
    uint8_t tag = 0;
    // Counted from the start of the whole buffer, not of the parent, so offsets of different
    // elements can be compared and handed on directly.
    int pos = 0;
    int headerLen = 0;
    int contentLen = 0;
    int ContentStart() const { return pos + headerLen; }
    // One past the last content byte, which is also where the next sibling starts.
    int End() const { return pos + headerLen + contentLen; }  // AsnTLV checked it fits an int
    int TotalLen() const { return headerLen + contentLen; }
};

// Bounds the element by the buffer only. On failure pos is set but the other fields keep their
// earlier values, so e is usable only after true.
bool Read(const std::vector<uint8_t>& in, int pos, Elem& e) {
    e.pos = pos;
    return AsnTLV(in, pos, e.tag, e.headerLen, e.contentLen);
}

// An element that must start before limit and lie wholly inside it: a child
// running past its parent is a broken encoding, not something to follow.
bool ReadWithin(const std::vector<uint8_t>& in, int pos, int limit, Elem& e) {
    // An empty parent has its content start equal to its end, so asking for its first child fails
    // here instead of looking at the bytes after the parent.
    if (pos >= limit) return false;
    return Read(in, pos, e) && e.End() <= limit;
}

void AppendRange(std::vector<uint8_t>& out, const std::vector<uint8_t>& in, int from, int to) {
    if (from < to) out.insert(out.end(), in.begin() + from, in.begin() + to);
}

// The element at p with the stretch [b, b + d) of its content replaced by r;
// empty when the element cannot be read or the stretch leaves its content.
std::vector<uint8_t> Rebuild(const std::vector<uint8_t>& in, int p, int b, int d,
                             const std::vector<uint8_t>& r) {
    // With d == 0 nothing is removed and r is inserted at b, which may be the very end. For 30 03
    // 02 01 05 at p = 0, b = 5, d = 0 and r = 01 01 FF the result is 30 06 02 01 05 01 01 FF.
    Elem e;
    if (!Read(in, p, e)) return {};
    // The last test subtracts instead of adding b + d, so a large d cannot overflow the int.
    if (d < 0 || b < e.ContentStart() || b > e.End() || d > e.End() - b) return {};
    std::vector<uint8_t> content;
    content.reserve(static_cast<size_t>(e.contentLen - d) + r.size());
    AppendRange(content, in, e.ContentStart(), b);
    content.insert(content.end(), r.begin(), r.end());
    AppendRange(content, in, b + d, e.End());
    // The tag is kept and the length written afresh, so the header can change size too: content
    // growing from 127 to 128 bytes takes a second length byte.
    return Tlv(e.tag, content);
}

// One number of a dotted OID: leading blanks and one sign, then digits up to
// the first other character; saturates instead of overflowing.
int32_t OidNumber(const std::string& piece) {
    // An empty piece or one without digits gives 0, so "1..2" is read as 1, 0, 2, and " -12x"
    // gives -12.
    size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    int64_t v = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
        v = v * 10 + (piece[i] - '0');
        // Held at 2^31, one above INT32_MAX, so the next multiplication stays far inside 64 bits
        // however many digits follow. That one extra step also lets -2147483648 come out exactly.
        if (v > INT32_MAX) v = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Seven-bit groups are collected lowest first and written highest first, with the top bit set on
// all but the last byte. 113549 splits into 0D, 77, 06 and is written 86 F7 0D. The do loop runs
// once for 0, which gives a single 00.
void AppendBase128(std::vector<uint8_t>& out, uint64_t v) {
    uint8_t groups[10];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0 && n < 10);
    while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

}  // namespace

// Uses the shortest length form, as DER demands: 200 bytes of content get the length 81 C8, 300
// bytes get 82 01 2C. Empty content still gives two bytes, tag and 00, so an empty vector can only
// mean failure.
std::vector<uint8_t> Tlv(uint8_t tag, const std::vector<uint8_t>& content) {
    if (content.size() > kTlvMaxContent) return {};
    const auto len = static_cast<uint32_t>(content.size());
    std::vector<uint8_t> out;
    out.reserve(content.size() + 5);
    out.push_back(tag);
    if (len <= 127) {
        out.push_back(static_cast<uint8_t>(len));
    } else if (len <= 0xFF) {
        out.push_back(0x81);
        out.push_back(static_cast<uint8_t>(len));
    } else if (len <= 0xFFFF) {
        out.push_back(0x82);
        out.push_back(static_cast<uint8_t>(len >> 8));
        out.push_back(static_cast<uint8_t>(len));
    } else {
        out.push_back(0x83);
        out.push_back(static_cast<uint8_t>(len >> 16));
        out.push_back(static_cast<uint8_t>(len >> 8));
        out.push_back(static_cast<uint8_t>(len));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// An empty side adds nothing, so a failed Tlv would vanish here without a trace. BuildTimeStampReq
// therefore tests hashed and n before joining them.
std::vector<uint8_t> Cat(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<uint8_t> out;
    out.reserve(a.size() + b.size());
    out.insert(out.end(), a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::vector<uint8_t> DerOID(const std::string& dotted) {
    std::vector<int32_t> numbers;
    size_t start = 0;
    // Runs once per piece, including the empty one after a trailing dot, which counts as 0. Text
    // without a dot gives one number and ends as 06 00.
    for (;;) {
        const size_t dot = dotted.find('.', start);
        numbers.push_back(
            OidNumber(dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (numbers.size() < 2) return {0x06, 0x00};
    // Each number is taken as its 32-bit pattern; the first two share one
    // subidentifier, written in base 128 like the rest when it passes 127.
    std::vector<uint8_t> body;
    // For 1.2 this is 40 * 1 + 2 = 42, the byte 2A; for 2.999 it is 1079, written 88 37. The
    // 64-bit product matters because a negative number enters as a pattern of up to 4294967295.
    AppendBase128(body, 40ull * static_cast<uint32_t>(numbers[0]) + static_cast<uint32_t>(numbers[1]));
    for (size_t i = 2; i < numbers.size(); ++i) AppendBase128(body, static_cast<uint32_t>(numbers[i]));
    return Tlv(0x06, body);
}

std::vector<uint8_t> BuildTimeStampReq(const std::vector<uint8_t>& imprint, const std::string& hashOid,
                                       const std::vector<uint8_t>& nonce, bool certReq) {
    // The 05 00 is an explicit NULL as the algorithm's parameters.
    const std::vector<uint8_t> algorithm = Tlv(0x30, Cat(DerOID(hashOid), {0x05, 0x00}));
    const std::vector<uint8_t> hashed = Tlv(0x04, imprint);
    // Empty only when the imprint is too long for Tlv; an imprint of no bytes is encoded as 04 00
    // and passes.
    if (hashed.empty()) return {};
    std::vector<uint8_t> body = {0x02, 0x01, 0x01};
    body = Cat(body, Tlv(0x30, Cat(algorithm, hashed)));
    if (!nonce.empty()) {
        // The nonce is a non-negative INTEGER in its shortest form: readers
        // refuse redundant leading zero bytes, and a high first bit needs one
        // 00 to keep it from reading as a sign. The number stays the same.
        size_t first = 0;
        while (first + 1 < nonce.size() && nonce[first] == 0) ++first;
        // The skipping stops at the last byte, so an all-zero nonce becomes 02 01 00. A nonce 00
        // 00 9A 01 loses both zeros and gets one back for its high bit: 02 03 00 9A 01.
        std::vector<uint8_t> value;
        if (nonce[first] & 0x80) value.push_back(0x00);
        value.insert(value.end(), nonce.begin() + static_cast<std::ptrdiff_t>(first), nonce.end());
        const std::vector<uint8_t> n = Tlv(0x02, value);
        if (n.empty()) return {};
        body = Cat(body, n);
    }
    // The field defaults to FALSE, and DER leaves a default value out, so nothing is written when
    // certificates are not asked for.
    if (certReq) body = Cat(body, {0x01, 0x01, 0xFF});
    return Tlv(0x30, body);
}

bool AsnTLV(const std::vector<uint8_t>& input, int pos, uint8_t& tag, int& headerLen, int& contentLen) {
    const auto size = static_cast<int64_t>(input.size());
    // The tag and the first length byte must both exist. Sums are done in 64 bits, so a position
    // near INT_MAX cannot wrap past the test.
    if (pos < 0 || size > INT_MAX || static_cast<int64_t>(pos) + 2 > size) return false;
    const uint8_t first = input[static_cast<size_t>(pos) + 1];
    int64_t len = 0;
    int header = 2;
    if (first < 0x80) {
        len = first;
    } else {
        // The low seven bits count the length bytes: 82 01 2C gives n = 2, len = 300 and a header
        // of 4. A count of 0 is the indefinite form, which is refused. Longer forms than needed,
        // such as 81 05, are accepted, so headerLen can exceed what Tlv would write.
        const int n = first & 0x7F;
        if (n == 0 || n > 4) return false;
        if (static_cast<int64_t>(pos) + 2 + n > size) return false;
        for (int i = 0; i < n; ++i)
            len = (len << 8) | input[static_cast<size_t>(pos) + 2 + static_cast<size_t>(i)];
        if (len > INT_MAX) return false;  // would come out negative as a signed length
        header = 2 + n;
    }
    // Together with the size limit above, this keeps the element's end inside an int, as Elem::End
    // needs. The outputs are written only after it, so a false result leaves them alone.
    if (static_cast<int64_t>(pos) + header + len > size) return false;
    tag = input[static_cast<size_t>(pos)];
    headerLen = header;
    contentLen = static_cast<int>(len);
    return true;
}

bool ParseTimeStampResp(const std::vector<uint8_t>& response, int& status, std::vector<uint8_t>& token) {
    status = -1;
    token.clear();
    if (response.size() < 2) return false;
    Elem resp, info, code;
    if (!Read(response, 0, resp) || resp.tag != 0x30) return false;
    if (!ReadWithin(response, resp.ContentStart(), resp.End(), info) || info.tag != 0x30) return false;
    if (!ReadWithin(response, info.ContentStart(), info.End(), code) || code.tag != 0x02) return false;
    // PKIStatus values are small; a wider INTEGER is not one of them.
    if (code.contentLen > 4) return false;
    uint32_t value = 0;
    for (int i = 0; i < code.contentLen; ++i)
        value = (value << 8) | response[static_cast<size_t>(code.ContentStart() + i)];
    // Stored before the token is looked for, so the caller learns the status even when the result
    // is false, as with status 2 and no token.
    status = static_cast<int>(value);
    // The token, when there is one, follows the status inside the response.
    if (info.End() >= resp.End()) return value < 2;
    Elem tok;
    if (!ReadWithin(response, info.End(), resp.End(), tok) || tok.tag != 0x30) return false;
    // Copied with its own header, the form AddSignatureTimeStampToken takes. Bytes after the token
    // are ignored.
    token.assign(response.begin() + tok.pos, response.begin() + tok.End());
    return true;
}

bool ParseTSTInfo(const std::vector<uint8_t>& token, std::string& genTime,
                  std::vector<uint8_t>& hashedMessage, std::string& serial) {
    genTime.clear();
    hashedMessage.clear();
    serial.clear();
    const size_t oidLen = sizeof(kTstInfoOid);
    if (token.size() < oidLen || token.size() > INT_MAX) return false;
    size_t at = 0;
    bool found = false;
    // Finds the content type by a plain byte search instead of walking the token's CMS structure,
    // and stops at the first match. The encapsulated content must directly follow it.
    for (; at + oidLen <= token.size(); ++at) {
        size_t k = 0;
        while (k < oidLen && token[at + k] == kTstInfoOid[k]) ++k;
        if (k == oidLen) {
            found = true;
            break;
        }
    }
    if (!found) return false;
    Elem wrap, octets, tst;
    if (!Read(token, static_cast<int>(at + oidLen), wrap) || wrap.tag != 0xA0) return false;
    if (!ReadWithin(token, wrap.ContentStart(), wrap.End(), octets) || octets.tag != 0x04) return false;
    if (!Read(token, octets.ContentStart(), tst) || tst.tag != 0x30 || tst.pos >= octets.End()) return false;
    // The TSTInfo was checked against the buffer only, so the walk ends at whichever comes first,
    // its own end or that of the OCTET STRING.
    const int limit = tst.End() < octets.End() ? tst.End() : octets.End();
    int integers = 0;
    for (int pos = tst.ContentStart(); pos < limit;) {
        Elem child;
        // A broken child ends the walk without failing it; the result then depends on what was
        // already found.
        if (!ReadWithin(token, pos, limit, child)) break;
        const auto from = token.begin() + child.ContentStart();
        const auto to = token.begin() + child.End();
        if (child.tag == 0x18) {
            genTime.assign(from, to);
        } else if (child.tag == 0x02) {
            // The first INTEGER is the version and the second the serial number. A nonce further
            // on makes the count 3 and is passed over.
            if (++integers == 2) {
                static const char digits[] = "0123456789ABCDEF";
                for (auto it = from; it != to; ++it) {
                    // Two digits per byte keep leading zeros, so the content 00 9F gives "009F".
                    serial.push_back(digits[*it >> 4]);
                    serial.push_back(digits[*it & 15]);
                }
            }
        } else if (child.tag == 0x30) {
            // In the message imprint this steps over the algorithm to the first OCTET STRING. An
            // accuracy SEQUENCE holds none, so it leaves hashedMessage as it was.
            for (int p = child.ContentStart(); p < child.End();) {
                Elem inner;
                if (!ReadWithin(token, p, child.End(), inner)) break;
                if (inner.tag == 0x04) {
                    hashedMessage.assign(token.begin() + inner.ContentStart(), token.begin() + inner.End());
                    break;
                }
                p = inner.End();
            }
        }
        pos = child.End();
    }
    // The serial is not required, so it can be empty on true. On false the outputs may be partly
    // filled.
    return !hashedMessage.empty() && !genTime.empty();
}

bool LocateFirstSignerInfo(const std::vector<uint8_t>& cms, CmsSignerInfoLoc& loc) {
    // Filled on the side and copied to loc only at the end, so a failed search leaves the caller's
    // structure untouched.
    CmsSignerInfoLoc found;
    Elem ci, oid, wrap, sd;
    if (!Read(cms, 0, ci) || ci.tag != 0x30) return false;
    if (!ReadWithin(cms, ci.ContentStart(), ci.End(), oid) || oid.tag != 0x06) return false;
    if (!ReadWithin(cms, oid.End(), ci.End(), wrap) || wrap.tag != 0xA0) return false;
    if (!ReadWithin(cms, wrap.ContentStart(), wrap.End(), sd) || sd.tag != 0x30) return false;
    found.contentInfoPos = 0;
    found.explicitContentPos = wrap.pos;
    found.signedDataPos = sd.pos;
    // signerInfos is the last SET among the SignedData's children (the
    // optional crls [1] and certificates [0] come before it).
    for (int pos = sd.ContentStart(); pos < sd.End();) {
        Elem child;
        if (!ReadWithin(cms, pos, sd.End(), child)) return false;
        // The digestAlgorithms SET comes first and is recorded too; each later SET overwrites it,
        // which leaves signerInfos.
        if (child.tag == 0x31) found.signerInfosPos = child.pos;
        pos = child.End();
    }
    if (found.signerInfosPos < 0) return false;
    Elem set, si;
    if (!Read(cms, found.signerInfosPos, set)) return false;
    if (!ReadWithin(cms, set.ContentStart(), set.End(), si) || si.tag != 0x30 || si.contentLen == 0)
        return false;
    found.signerInfoPos = si.pos;
    found.signerInfoHeaderLen = si.headerLen;
    found.signerInfoLen = si.contentLen;
    for (int pos = si.ContentStart(); pos < si.End();) {
        Elem child;
        // A child that cannot be read fails the whole search, because these offsets decide where
        // AddSignatureTimeStampToken cuts.
        if (!ReadWithin(cms, pos, si.End(), child)) return false;
        // Only direct children are looked at, so OCTET STRINGs nested in the signed attributes do
        // not count. A key identifier naming the signer has a context tag and is not mistaken for
        // the signature.
        if (child.tag == 0x04 && found.signaturePos < 0) {
            found.signaturePos = child.pos;
            found.signatureHeaderLen = child.headerLen;
            found.signatureLen = child.contentLen;
        } else if (child.tag == 0xA1 && found.unsignedAttrsPos < 0) {
            found.unsignedAttrsPos = child.pos;
            found.unsignedAttrsHeaderLen = child.headerLen;
            found.unsignedAttrsLen = child.contentLen;
        }
        pos = child.End();
    }
    if (found.signaturePos < 0) return false;
    loc = found;
    return true;
}

bool ExtractCmsSignatureBytes(const std::vector<uint8_t>& cms, std::vector<uint8_t>& signature) {
    signature.clear();
    CmsSignerInfoLoc loc;
    if (!LocateFirstSignerInfo(cms, loc)) return false;
    const auto from = cms.begin() + loc.signaturePos + loc.signatureHeaderLen;
    signature.assign(from, from + loc.signatureLen);
    // A signature element that is present but empty is reported as a failure as well.
    return !signature.empty();
}

bool AddSignatureTimeStampToken(const std::vector<uint8_t>& cms, const std::vector<uint8_t>& token,
                                std::vector<uint8_t>& newCms) {
    CmsSignerInfoLoc loc;
    if (token.empty() || !LocateFirstSignerInfo(cms, loc)) return false;
    const std::vector<uint8_t> tokenSet = Tlv(0x31, token);
    if (tokenSet.empty()) return false;
    // The attribute is a SEQUENCE of its type and a SET holding one value, the token, whose bytes
    // go in without being parsed.
    const std::vector<uint8_t> attribute = Tlv(0x30, Cat(DerOID(kTimeStampTokenOid), tokenSet));
    if (attribute.empty()) return false;

    // A new [1] goes at the end of the SignerInfo; an existing one gets the
    // attribute appended and replaces itself.
    std::vector<uint8_t> unsignedContent;
    // By default the stretch is empty and lies at the end of the SignerInfo, which makes Rebuild
    // insert rather than replace.
    int stretchPos = loc.signerInfoPos + loc.signerInfoHeaderLen + loc.signerInfoLen;
    int stretchLen = 0;
    if (loc.unsignedAttrsPos >= 0) {
        const auto from = cms.begin() + loc.unsignedAttrsPos + loc.unsignedAttrsHeaderLen;
        unsignedContent.assign(from, from + loc.unsignedAttrsLen);
        stretchPos = loc.unsignedAttrsPos;
        stretchLen = loc.unsignedAttrsHeaderLen + loc.unsignedAttrsLen;
    }
    // Attributes already there stay in front, including an earlier time stamp; nothing is merged
    // or replaced.
    const std::vector<uint8_t> newUnsigned = Tlv(0xA1, Cat(unsignedContent, attribute));
    if (newUnsigned.empty()) return false;

    Elem set, sd, wrap;
    if (!Read(cms, loc.signerInfosPos, set) || !Read(cms, loc.signedDataPos, sd) ||
        !Read(cms, loc.explicitContentPos, wrap))
        return false;
    // Each step cuts from the original cms and puts in the finished child, so the located offsets
    // stay valid throughout. The signed attributes and signature value are copied byte for byte,
    // and unsigned attributes are not covered by the signature, so it still verifies as before.
    const std::vector<uint8_t> si = Rebuild(cms, loc.signerInfoPos, stretchPos, stretchLen, newUnsigned);
    if (si.empty()) return false;
    const std::vector<uint8_t> newSet =
        Rebuild(cms, loc.signerInfosPos, loc.signerInfoPos, loc.signerInfoHeaderLen + loc.signerInfoLen, si);
    if (newSet.empty()) return false;
    const std::vector<uint8_t> newSd = Rebuild(cms, loc.signedDataPos, set.pos, set.TotalLen(), newSet);
    if (newSd.empty()) return false;
    const std::vector<uint8_t> newWrap = Rebuild(cms, loc.explicitContentPos, sd.pos, sd.TotalLen(), newSd);
    if (newWrap.empty()) return false;
    // Only the ContentInfo itself is rebuilt, so bytes after it in cms, such as padding, are not
    // carried over.
    std::vector<uint8_t> out = Rebuild(cms, loc.contentInfoPos, wrap.pos, wrap.TotalLen(), newWrap);
    if (out.empty()) return false;
    // The only write to newCms, made after the last read of cms, so the two may be the same
    // vector.
    newCms = std::move(out);
    return true;
}

}  // namespace zorva
