#pragma once

// What every export of the document lifecycle must do with a handle that is
// not a live document: give its failure value.

namespace testsupport {

// One gtest failure per lifecycle export that does not fail on handle.
void ExpectLifecycleExportsFail(void* handle);

}  // namespace testsupport
