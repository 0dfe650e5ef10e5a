#pragma once

// The engine's document behind a handle, for tests of the code inside the
// library. Tests of the exports (tests/capi) use doc_fixture.h alone.

#include <stdexcept>

#include "document/doc.h"
#include "support/doc_fixture.h"

namespace testsupport {

// Resolved through the handle table like any export does: a handle is a
// token, not the object's address.
inline zorva::TRuzuvAduDoc& DocOf(void* pdf) {
    zorva::TRuzuvAduDoc* doc = zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf);
    if (!doc) throw std::invalid_argument("DocOf: not a live document handle");
    return *doc;
}

// A fixture (DocTest, PageTest) with Doc() for its pdf.
template <class Fixture>
class WithDoc : public Fixture {
protected:
    zorva::TRuzuvAduDoc& Doc() { return DocOf(this->pdf); }
};

}  // namespace testsupport
