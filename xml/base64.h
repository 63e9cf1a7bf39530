// Standard Base64 (RFC 4648 alphabet, '=' fill), used by the typed "BINARY"
// values and available to the authentication code.
#pragma once

#include <cstddef>

// Characters produced for n bytes (a multiple of 4).
size_t Base64EncodedLength(size_t n);

// Writes Base64EncodedLength(n) characters (no terminator) to out.
void Base64Encode(const void* data, size_t n, char* out);
void Base64Encode(const void* data, size_t n, wchar_t* out);

// Decodes len characters; spaces, tabs, CR and LF are skipped, anything else
// outside the alphabet (or text after the fill) fails. *size: on entry the
// capacity of out in bytes, on return the decoded byte count. out null only
// counts. Returns false on bad text or too small a capacity (*size then
// tells the count for good text).
bool Base64Decode(const char* text, size_t len, void* out, size_t* size);
bool Base64Decode(const wchar_t* text, size_t len, void* out, size_t* size);
