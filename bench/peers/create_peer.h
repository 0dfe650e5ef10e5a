#pragma once

#include <string>

// The reference creation workload written by the peer library
// into path with all its compression on; false when the peer failed.
bool PeerCreateReference(const std::string& path, int pages);
