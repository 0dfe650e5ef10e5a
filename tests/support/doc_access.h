#pragma once

// The engine's document behind a handle, for tests of the code inside the
// library. Tests of the exports (tests/capi) use doc_fixture.h alone.

#include "document/doc.h"
#include "support/doc_fixture.h"

namespace testsupport {

inline zorva::TRuzuvAduDoc& DocOf(void* pdf) {
    return *static_cast<zorva::TRuzuvAduDoc*>(static_cast<zorva::ZObject*>(pdf));
}

// A fixture (DocTest, PageTest) with Doc() for its pdf.
template <class Fixture>
class WithDoc : public Fixture {
protected:
    zorva::TRuzuvAduDoc& Doc() { return DocOf(this->pdf); }
};

}  // namespace testsupport
