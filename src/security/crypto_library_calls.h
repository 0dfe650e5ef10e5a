#pragma once

// Whether the crypto library the signing code calls could be opened (it is
// opened on the first call that needs it).

namespace zorva {

bool CryptoLibraryAvailable();

}  // namespace zorva
