// The localisation document travels deflated (one zlib stream) inside the
// executable: its 277 KB of UTF-8 XML take about 47 KB so, which is what
// keeps the signed installer within 1 MiB.
#pragma once

#include <cstddef>
#include <string>

enum LangDocResult {
  LANGDOC_OK = 0,
  LANGDOC_E_MISSING = 1,    // no such resource, or it is empty
  LANGDOC_E_CORRUPT = 2,    // not exactly one complete zlib stream
  LANGDOC_E_TOO_LARGE = 3,  // inflates to more than the limit
  LANGDOC_E_NO_MEMORY = 4,
};

// Ceiling for the inflated document: far above the real one, low enough that
// a damaged stream cannot make the installer take much memory.
constexpr size_t kLangDocLimit = 4u * 1024 * 1024;

// Inflates `size` bytes holding one zlib stream. On success *out is replaced
// by the inflated bytes; on failure *out is left as it was. *cause (when
// given) gets zlib's own code for the failure: Z_DATA_ERROR for bad data or
// check value, Z_BUF_ERROR for a stream cut short (or no bytes at all),
// Z_STREAM_END for bytes after the end of the stream, Z_MEM_ERROR for
// memory, Z_OK otherwise (also with LANGDOC_E_TOO_LARGE).
int InflateDocument(const void* data, size_t size, size_t limit, std::string* out, int* cause);

// The embedded localisation document (resource type "XML", id 30100),
// inflated; codes and cause as InflateDocument (Windows only).
int ReadLanguageDocument(std::string* out, int* cause);
