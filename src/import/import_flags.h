#pragma once

// The bits of the two import-flag words the host sets.

#include <cstdint>

namespace zorva {

// First word.
inline constexpr uint32_t kImportAsPage = 0x80000000u;         // page mode instead of templates
inline constexpr uint32_t kImportAnnotBits = 0x009F0000u;      // annotations and fields
inline constexpr uint32_t kImportDocInfo = 0x00008000u;        // whole-file import takes the Info
inline constexpr uint32_t kImportOutlines = 0x00000008u;       // whole-file import takes the outline
inline constexpr uint32_t kImportThreads = 0x00000010u;        // catalog import: article threads
inline constexpr uint32_t kImportPageLabels = 0x00000020u;     // catalog import: page labels
inline constexpr uint32_t kImportStructure = 0x00000400u;      // structure entries and tree
inline constexpr uint32_t kImportJavaScript = 0x00002000u;     // catalog import: document scripts
inline constexpr uint32_t kImportEmbeddedFiles = 0x00200000u;  // catalog import: attachments
inline constexpr uint32_t kImportFields = 0x01000000u;         // field records; template widgets
// Second word.
inline constexpr uint32_t kImportPageMode = 0x00000100u;     // an editable copy: signing appends an update
inline constexpr uint32_t kImportLazy = 0x40000000u;         // page content copied on first need
inline constexpr uint32_t kImportQueueAnnots = 0x80000000u;  // annotations queued

}  // namespace zorva
