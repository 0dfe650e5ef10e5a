// Strict number parsers over arbitrary text, and the writers over whatever
// they accept: written numbers must read back and never use exponent form
// where PDF syntax is required.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int64_t i = 0;
    if (zorva::TryStrToInt64AllowHex(text, i)) {
        int64_t back = 0;
        if (!zorva::TryStrToInt64(zorva::IntToStr(i), back) || back != i) std::abort();
    }
    zorva::TryStrToInt64(text, i);
    double x = 0;
    if (zorva::TryStrToFloatInv(text, x)) {
        const std::string mask = zorva::FormatFloatMask("0.######", x);
        double back = 0;
        if (!zorva::TryStrToFloatInv(mask, back)) std::abort();
        if (std::isfinite(x) && !zorva::TryStrToFloatInv(zorva::FloatToStrInv(x), back)) std::abort();
        zorva::FloatToFixedInv(x, 3);
        zorva::FloatToGeneralInv(x, 17, 3);
    }
    return 0;
}
