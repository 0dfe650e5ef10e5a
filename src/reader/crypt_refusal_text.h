#pragma once

// The one wording of why an encrypted file stays closed, for every
// operation that opens a file, so a missing or wrong password is never
// told as damage.

#include <string>

#include "reader/source_doc.h"

namespace zorva {

// The reason, with subject (the file's name, or what stands for it) named
// in it: "<subject> needs a password", "the password does not open
// <subject>", and so on. Starts in lower case and has no full stop.
std::string CryptRefusalReason(CryptRefusal refusal, const std::string& subject);

}  // namespace zorva
