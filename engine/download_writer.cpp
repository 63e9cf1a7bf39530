#include "engine/download_writer.h"

#include <memory>
#include <new>

#include "engine/result.h"

namespace engine {

namespace {

// The block being filled: pieces are received straight behind each other
// into it, and it goes to the file when the next piece might not fit.
class CWriteBlock {
 public:
  CWriteBlock(HANDLE file, size_t size)
      : file_(file), size_(size), data_(new (std::nothrow) char[size]) {}
  bool Ready() const { return data_ != nullptr; }
  char* Tail() { return data_.get() + held_; }
  size_t Room() const { return size_ - held_; }
  void Add(size_t n) { held_ += n; }
  // Writes what is held: 0, or the system's error. A write that succeeds
  // short is a full disk (seen under Wine when the disk filled: success,
  // fewer bytes, and no error code to go with them).
  DWORD Flush() {
    if (held_ == 0) return 0;
    DWORD written = 0;
    const DWORD n = static_cast<DWORD>(held_);
    held_ = 0;
    if (!WriteFile(file_, data_.get(), n, &written, nullptr)) return GetLastError();
    return written == n ? 0 : ERROR_DISK_FULL;
  }

 private:
  HANDLE file_;  // borrowed: the caller's package file
  size_t size_;
  std::unique_ptr<char[]> data_;
  size_t held_ = 0;
};

}  // namespace

int32_t ReceiveToFile(net::HttpStream* stream, HANDLE file, size_t blockBytes,
                      uint64_t sizeLimit, IDownloadPieces* pieces, EngineCause* cause) {
  // A block smaller than one direct receive would be flushed before every
  // receive and still have no room for it.
  if (blockBytes < static_cast<size_t>(net::kHttpDirectRead)) {
    *cause = EngineCause{EngineStep::DownloadWrite, ERROR_INVALID_PARAMETER};
    return INST_E_DOWNLOAD;
  }
  CWriteBlock block(file, blockBytes);
  if (!block.Ready()) {
    *cause = EngineCause{EngineStep::DownloadWrite, ERROR_NOT_ENOUGH_MEMORY};
    return INST_E_DOWNLOAD;
  }
  uint64_t received = 0;
  for (;;) {
    if (block.Room() < static_cast<size_t>(net::kHttpDirectRead)) {
      if (const DWORD error = block.Flush()) {
        *cause = EngineCause{EngineStep::DownloadWrite, static_cast<int32_t>(error)};
        return INST_E_DOWNLOAD;
      }
    }
    // One receive straight into the block, then shown to the caller in
    // pieces of at most 32 KiB (and a final 0 for the end).
    int count = 0;
    const int rc = net::HttpReadSome(stream, block.Tail(), static_cast<int>(block.Room()), &count);
    uint32_t left = static_cast<uint32_t>(count);
    do {
      const uint32_t piece = left < static_cast<uint32_t>(net::kHttpReadPiece)
                                 ? left
                                 : static_cast<uint32_t>(net::kHttpReadPiece);
      left -= piece;
      if (!pieces->OnPiece(piece)) {
        *cause = EngineCause{EngineStep::DownloadCancelled, 0};
        return INST_E_CANCELLED;
      }
      if (pieces->Aborted()) {
        *cause = EngineCause{EngineStep::DownloadAborted, 0};
        return INST_E_DOWNLOAD;
      }
      received += piece;
      if (sizeLimit != 0 && received > sizeLimit) {
        *cause = EngineCause{EngineStep::DownloadOversize, 0};
        return INST_E_DOWNLOAD;
      }
    } while (left > 0);
    block.Add(static_cast<size_t>(count));
    if (rc == 0) continue;
    // Only the end of the body completes a download; anything else (a
    // broken connection, a failed read) leaves it short.
    if (rc != net::HTTP_E_END) {
      *cause = EngineCause{EngineStep::DownloadRead, rc};
      return INST_E_DOWNLOAD;
    }
    if (const DWORD error = block.Flush()) {
      *cause = EngineCause{EngineStep::DownloadWrite, static_cast<int32_t>(error)};
      return INST_E_DOWNLOAD;
    }
    return INST_OK;
  }
}

}  // namespace engine
