#pragma once

// Password preparation for AES-256 files: the password as users type it is
// mapped, normalised (compatibility forms composed) and checked as
// authentication strings are, so that one password typed in different
// forms gives the bytes the file's writer hashed.

#include <optional>
#include <string>
#include <string_view>

namespace zorva {

// The prepared UTF-8 form of utf8; nullopt when it is no UTF-8, holds a
// prohibited character (controls, private use, non-characters and the
// like) or mixes right-to-left and left-to-right letters as the rules
// forbid. Characters not yet assigned pass, as they do in a query.
std::optional<std::string> SaslPrepare(std::string_view utf8);

}  // namespace zorva
