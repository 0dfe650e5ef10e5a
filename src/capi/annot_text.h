#pragma once

// Host text and files as the annotation exports hand them to the engine.
// Each rule has an 8-bit (A) and a UTF-16 (W) overload so that one export
// body serves both twins.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/utf8_files.h"
#include "foundation/wide_text.h"

namespace zorva {

// A PDF text string: FE FF, then each unit high byte first, surrogates
// copied unchecked. Null is the empty string; an empty text is FE FF alone,
// so the host can tell "no text" from "empty Unicode text".
std::string WideToPdfText(const uint16_t* text);
// UTF-8; null is the empty string.
std::string WideToUtf8(const uint16_t* text);
// A W path cut to the low byte of each unit, opened as those bytes.
std::string NarrowWidePath(const uint16_t* path);

// Annotation texts: A as given, W as a PDF text string.
inline std::string AnnotText(const char* text) { return BytesFromHost(text); }
inline std::string AnnotText(const uint16_t* text) { return WideToPdfText(text); }
// Texts kept as UTF-8 (review-state authors).
inline std::string AnnotUtf8(const char* text) { return BytesFromHost(text); }
inline std::string AnnotUtf8(const uint16_t* text) { return WideToUtf8(text); }
// Paths that are opened.
inline std::string AnnotPath(const char* path) { return BytesFromHost(path); }
inline std::string AnnotPath(const uint16_t* path) { return NarrowWidePath(path); }

// The whole regular file at path into out; false for an empty path and for a
// file that cannot be opened or read (out unchanged then). An existing empty
// file is true with empty data.
bool ReadWholeFile(const std::string& path, std::string& out);
// The same, telling why: status, and errno in osError for a file that
// could not be opened or read (0 otherwise).
bool ReadWholeFile(const std::string& path, std::string& out, FileReadStatus& status, int& osError);

// The part of a path after its last '/' or '\' (the whole path without
// either); the W overload cuts on UTF-16 units, so a unit whose low byte
// happens to be '/' does not split a name.
std::string_view PathBaseName(std::string_view path);
std::u16string_view PathBaseName(std::u16string_view path);

}  // namespace zorva
