/* Zorva PDF engine: RFC 3161 time stamps (tsa*).
 *
 * Results: tsaBuildRequest and tsaParseResponse return -1 for success and 0
 * for failure; tsaRequestTimeStamp returns 0 when a response came, -1 for
 * bad arguments and -2 when none came.
 *
 * Building time-stamp requests, asking a time-stamp authority for one, and
 * reading its answers. These exports take no handle and keep no state; they
 * raise no message and tell failures by their results. Every request asks
 * for SHA-256 (2.16.840.1.101.3.4.2.1): hash is the digest of the data to
 * be stamped, used as given.
 *
 * The transport speaks plain HTTP (RFC 3161 section 3.4) to the one URL the
 * host passes, "http://host[:port]/path", with no proxy and no redirects;
 * 10 seconds to connect and for each read, 30 seconds for the whole
 * exchange, answers up to 1 MiB. Signing and document time stamps with a
 * time-stamp URL keep to the same bounds.
 */
#ifndef ZORVA_TSA_H
#define ZORVA_TSA_H

#include "common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A DER TimeStampReq for hash, with the nonce when nonce is not null and
   nonceLen not 0, asking for the authority's certificate when certReq is
   not 0. *outLen receives its length; with out null the call only measures
   (-1). -1 when the request was copied into out, 0 when it does not fit
   outCapacity (nothing copied), outLen is null or the hash is empty. */
ZORVA_API int32_t tsaBuildRequest(const uint8_t* hash, uint32_t hashLen, int32_t certReq, const uint8_t* nonce,
                                  uint32_t nonceLen, uint8_t* out, uint32_t outCapacity, uint32_t* outLen);
/* Sends a request for hash (no nonce, certificate wanted) to the authority
   at url and hands out its TimeStampResp: *outLen receives its length, and
   the bytes are copied when out is not null and they fit outCapacity.
   0 when a response came, -1 for bad arguments (a null outLen, url or
   hash, an empty hash, a URL that is not http://), -2 when no response
   came (no connection, a status other than 200, an answer too large). */
ZORVA_API int32_t tsaRequestTimeStamp(const char* url, const uint8_t* hash, uint32_t hashLen, uint8_t* out,
                                      uint32_t outCapacity, uint32_t* outLen);
/* Reads a TimeStampResp. *status receives its PKIStatus (-1 when
   unreadable). With a token: genTime (as the token holds it, e.g.
   "20261216093000Z") and the serial number (upper-case hexadecimal) are
   copied as zero-terminated text cut to their capacities; *imprintLen
   receives the length of the hashed message, copied into imprint when it
   fits imprintCapacity. -1 when the response carries a readable token, 0
   otherwise (a rejection reports its status and gives 0). */
ZORVA_API int32_t tsaParseResponse(const uint8_t* response, uint32_t responseLen, int32_t* status, char* genTime,
                                   uint32_t genTimeCapacity, uint8_t* imprint, uint32_t imprintCapacity,
                                   uint32_t* imprintLen, char* serial, uint32_t serialCapacity);

#ifdef __cplusplus
}
#endif

#endif
