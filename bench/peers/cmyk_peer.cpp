/*
 * Turns RGB samples into deflated CMYK in two passes: a transform from sRGB to the given profile
 * fills a pixel buffer, which zlib then compresses into the caller's string.
 */
#include "cmyk_peer.h"

#include <lcms2.h>
#include <zlib.h>

#include <vector>

bool PeerConvertImage(const std::string& profile, const std::string& rgb, std::string& deflated) {
    cmsHPROFILE in = cmsCreate_sRGBProfile();
    cmsHPROFILE out = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHTRANSFORM transform =
        in && out ? cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_CMYK_8, INTENT_RELATIVE_COLORIMETRIC, 0) : nullptr;
    // The transform keeps what it needs from the profiles, so both can be closed before it runs.
    if (in) cmsCloseProfile(in);
    if (out) cmsCloseProfile(out);
    if (!transform) return false;
    const size_t pixels = rgb.size() / 3;
    std::vector<unsigned char> cmyk(pixels * 4);
    cmsDoTransform(transform, rgb.data(), cmyk.data(), static_cast<cmsUInt32Number>(pixels));
    cmsDeleteTransform(transform);
    // With room for the worst case one call is enough; compress2 replaces size with the real
    // length.
    uLongf size = compressBound(static_cast<uLong>(cmyk.size()));
    deflated.resize(size);
    if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, cmyk.data(), static_cast<uLong>(cmyk.size()), 6) !=
        Z_OK)
        return false;
    deflated.resize(size);
    return true;
}
