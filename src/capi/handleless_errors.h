#pragma once

// Messages of exports that take no document handle: they have no error
// channel of their own, so the calling thread keeps the last one.

#include <string>
#include <string_view>

namespace zorva {

// Keeps "<op>: <reason>" as the thread's last message without a document.
void ReportWithoutDocument(std::string_view op, std::string_view reason);
// The thread's last such message, or null when there was none.
const char* LastMessageWithoutDocument();

}  // namespace zorva
