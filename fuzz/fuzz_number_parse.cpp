// Strict number and date parsers over arbitrary text, and the writers over
// whatever they accept: written numbers must read back and never use
// exponent form where PDF syntax is required. The same text also serves as a
// picture, as report templates supply them.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/date_text.h"
#include "foundation/number_picture.h"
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
    zorva::DateSerial when = 0;
    if (zorva::TryStrToDateTime(text, when)) {
        double back = 0;
        const std::string written = zorva::FormatDateTime("yyyy-mm-dd hh:nn:ss", when);
        if (!zorva::TryStrToDateTime(written, back)) std::abort();
    }
    zorva::FormatDateTime(text, 45292.5);
    zorva::FormatFloat(text, -1234.5678);
    zorva::FormatFloat(text, 0);
    zorva::FormatFloat(text, 1e-7);
    return 0;
}
