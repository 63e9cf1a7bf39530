// Base64 (RFC 4648 alphabet, "=" fill) for the authorization values.
// Platform-free.
#pragma once

#include <cstddef>
#include <string>

#include "xml/secret_string.h"

namespace net {

// Appends the encoding of n bytes to out; false when memory ran out.
bool Base64Append(std::string* out, const void* bytes, size_t n) noexcept;
// The same for an authorization value: growth zeroes the block it leaves.
bool Base64Append(SecretString* out, const void* bytes, size_t n) noexcept;

// Decodes text, skipping spaces, tabs, CR and LF. False for any other
// character outside the alphabet, misplaced fill, or a length that is not a
// whole number of groups.
bool Base64Decode(const char* text, std::string* out) noexcept;

}  // namespace net
