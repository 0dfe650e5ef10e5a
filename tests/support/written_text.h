#pragma once

// An object as the writer puts it, for comparing with the text a test
// expects: line ends read as blanks and reals lose a trailing point
// ("1." reads "1").

#include <cstddef>
#include <string>

#include "foundation/byte_stream.h"
#include "foundation/pdf_object.h"

namespace testsupport {

inline std::string WrittenText(const zorva::IPtr<zorva::IPdfObj>& obj) {
    if (!obj) return "(none)";
    std::string written, out;
    obj->WritePdf(zorva::NewAppendStream(written));
    for (size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        const bool afterDigit = i > 0 && written[i - 1] >= '0' && written[i - 1] <= '9';
        const bool beforeDigit = i + 1 < written.size() && written[i + 1] >= '0' && written[i + 1] <= '9';
        if (c == '.' && afterDigit && !beforeDigit) continue;
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

}  // namespace testsupport
