#pragma once

// Time-stamp protocol messages (requests, responses, the TSTInfo inside a
// token) and the CMS surgery that adds a token to a signature as an unsigned
// attribute. Messages are byte vectors; this unit has its own small encoder
// and reader so that it can take outside bytes without going through the
// string-based DER toolkit. Nothing here throws on bad input: failure is a
// false result or an empty vector.

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

// tag, length, content. The longest content it can describe is 16,777,215
// bytes (three length bytes); anything longer gives an empty result.
std::vector<uint8_t> Tlv(uint8_t tag, const std::vector<uint8_t>& content);
std::vector<uint8_t> Cat(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// OBJECT IDENTIFIER of dotted decimal text; 06 00 with fewer than two numbers.
std::vector<uint8_t> DerOID(const std::string& dotted);

// TimeStampReq: version 1, the imprint under the hash algorithm, the nonce
// when it is not empty (the same number as a non-negative INTEGER in its
// shortest form), certReq when asked for.
std::vector<uint8_t> BuildTimeStampReq(const std::vector<uint8_t>& imprint, const std::string& hashOid,
                                       const std::vector<uint8_t>& nonce, bool certReq);

// Reads the header of the element at pos: one tag byte, a short or long form
// length (1 to 4 bytes, not negative); the content must end inside input.
bool AsnTLV(const std::vector<uint8_t>& input, int pos, uint8_t& tag, int& headerLen, int& contentLen);

// TimeStampResp: status gets the PKIStatus (-1 until it is read), token the
// whole token ContentInfo when one follows the status. With a token the
// result is true whatever the status; without one, true for granted (0) and
// grantedWithMods (1) only. Callers that need a granted token test status.
bool ParseTimeStampResp(const std::vector<uint8_t>& response, int& status, std::vector<uint8_t>& token);

// The TSTInfo inside a token: genTime as its GeneralizedTime text, the
// imprint's hashedMessage, the serial number as upper-case hex (two digits
// per content byte). True when genTime and hashedMessage were both found.
bool ParseTSTInfo(const std::vector<uint8_t>& token, std::string& genTime,
                  std::vector<uint8_t>& hashedMessage, std::string& serial);

// Offsets inside a CMS ContentInfo of the elements around its first signer.
struct CmsSignerInfoLoc {
    int contentInfoPos = 0;
    int explicitContentPos = -1;
    int signedDataPos = -1;
    int signerInfosPos = -1;
    int signerInfoPos = -1;
    int signerInfoHeaderLen = 0;
    int signerInfoLen = 0;
    int signaturePos = -1;  // -1 when the signer has no signature value
    int signatureHeaderLen = 0;
    int signatureLen = 0;
    int unsignedAttrsPos = -1;  // -1 when the signer has no unsigned attributes
    int unsignedAttrsHeaderLen = 0;
    int unsignedAttrsLen = 0;
};

bool LocateFirstSignerInfo(const std::vector<uint8_t>& cms, CmsSignerInfoLoc& loc);
// The first signer's signature value; false when there is none.
bool ExtractCmsSignatureBytes(const std::vector<uint8_t>& cms, std::vector<uint8_t>& signature);
// A copy of cms whose first signer carries the token as one more
// id-aa-timeStampToken unsigned attribute. newCms is untouched on failure.
bool AddSignatureTimeStampToken(const std::vector<uint8_t>& cms, const std::vector<uint8_t>& token,
                                std::vector<uint8_t>& newCms);

}  // namespace zorva
