/*
 * Inflates a single zlib stream in memory, with a ceiling on the output. InflateDocument collects
 * the output in a local string chunk by chunk and swaps it into the caller's only after the stream
 * has ended with no input left over, while InflateStream releases zlib's state on every return.
 */
#include "lang/packed_document.h"

#include <zlib.h>

#include <new>

namespace {

// Owner of an initialised inflate stream.
class InflateStream {
 public:
  InflateStream() { m_rc = inflateInit(&m_z); }
  ~InflateStream() {
    if (m_rc == Z_OK) inflateEnd(&m_z);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  int InitResult() const { return m_rc; }
  z_stream* get() { return &m_z; }

 private:
  z_stream m_z{};
  int m_rc = Z_STREAM_ERROR;
};

}  // namespace

int InflateDocument(const void* data, size_t size, size_t limit, std::string* out, int* cause) {
  int ignored = Z_OK;
  if (!cause) cause = &ignored;
  *cause = Z_OK;
  if (!out) return LANGDOC_E_CORRUPT;
  if (!data || size == 0) {
    *cause = Z_BUF_ERROR;
    return LANGDOC_E_CORRUPT;
  }
  // zlib counts its input in a uInt, so a larger size would be cut short by the cast below.
  if (size > static_cast<uInt>(-1)) return LANGDOC_E_TOO_LARGE;
  InflateStream stream;
  if (stream.InitResult() != Z_OK) {
    *cause = stream.InitResult();
    return stream.InitResult() == Z_MEM_ERROR ? LANGDOC_E_NO_MEMORY : LANGDOC_E_CORRUPT;
  }
  z_stream* z = stream.get();
  z->next_in = static_cast<Bytef*>(const_cast<void*>(data));
  z->avail_in = static_cast<uInt>(size);

  std::string text;
  unsigned char chunk[16384];
  int rc = Z_OK;
  try {
    do {
      z->next_out = chunk;
      z->avail_out = sizeof chunk;
      rc = inflate(z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) break;
      const size_t n = sizeof chunk - z->avail_out;
      // text never exceeds limit, so the subtraction can't wrap; output of exactly limit bytes is
      // accepted.
      if (n > limit - text.size()) {
        *cause = Z_OK;
        return LANGDOC_E_TOO_LARGE;
      }
      text.append(reinterpret_cast<const char*>(chunk), n);
    } while (rc != Z_STREAM_END);
  } catch (const std::bad_alloc&) {
    *cause = Z_MEM_ERROR;
    return LANGDOC_E_NO_MEMORY;
  }
  if (rc != Z_STREAM_END) {
    // Z_BUF_ERROR: the input ran out before the stream's end.
    *cause = rc == Z_NEED_DICT ? Z_DATA_ERROR : rc;
    return rc == Z_MEM_ERROR ? LANGDOC_E_NO_MEMORY : LANGDOC_E_CORRUPT;
  }
  if (z->avail_in != 0) {
    *cause = Z_STREAM_END;
    return LANGDOC_E_CORRUPT;
  }
  out->swap(text);
  return LANGDOC_OK;
}
