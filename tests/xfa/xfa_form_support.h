#pragma once

// The form fixtures of tests/xfa/forms/ and storing them as packets.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/oracle.h"
#include "zorva.h"

namespace xfatest {

inline std::string Fixture(const std::string& name) {
    return testsupport::ReadFile(std::string(ZORVA_SOURCE_DIR) + "/tests/xfa/forms/" + name);
}

inline void AddPacket(void* pdf, const char* name, const std::string& bytes) {
    ASSERT_GE(pdfCreateXFAStreamA(pdf, name, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
}

}  // namespace xfatest
