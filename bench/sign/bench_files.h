#pragma once

// The scratch folder of the signing benchmarks and the identity made in
// it by the openssl command: root.pem, leaf.pem, leaf.key and signer.p12
// (password "bench").

#include <string>

namespace signbench {

std::string Folder();
std::string Path(const char* name);
// A shell command, its output dropped; true when it exits 0.
bool Run(const std::string& command);
bool MakeIdentity();

}  // namespace signbench
