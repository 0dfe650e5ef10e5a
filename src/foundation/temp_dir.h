#pragma once

// The temporary directory of the process and a test that it takes files.

#include <string>

namespace zorva {

// UTF-8, always ending in a separator: RUZUVADU_TEMP_DIR, else TMPDIR (each
// when set and not empty), else "/tmp/".
std::string PlatformTempDirU8();

// True when a probe file could be created and written in dir (which ends in
// a separator). The probe is always a new file: an existing file or link of
// the same name is neither followed nor truncated.
bool ProbeTempDir(const std::string& dir);

}  // namespace zorva
