// The package download's receive loop: the body of an open stream into a
// file. The caller sees every piece of at most 32 KiB (progress and
// cancellation keep that granularity), while the file is written in large
// blocks. The installer's engine runs it, and so does the download
// benchmark, so that the figures are the installer's own.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "engine/cause.h"
#include "net/httpops.h"

namespace engine {

// What the loop asks its caller after every piece.
class IDownloadPieces {
 public:
  virtual ~IDownloadPieces() = default;
  // Every piece's byte count (0 for the final, empty read); false cancels.
  virtual bool OnPiece(uint32_t bytes) = 0;
  // Asked after every piece; true ends the download as aborted.
  virtual bool Aborted() = 0;
};

// The block the body is received into and written from. A write goes out
// when less than a direct receive's worth of room is left (so from 960 KiB
// to 1 MiB, the last one shorter). Under Wine every WriteFile costs 15-25 us
// on top of its copy, so 32 KiB writes alone took a third of a fast loopback
// download; receiving straight into the block, instead of into the
// transport's read-ahead, then a piece buffer, then the block, saves two
// copies of every byte (measured on 256 MiB over loopback, i686: 0.34 ->
// 0.22-0.28 s CPU).
constexpr size_t kDownloadWriteBlock = 1u << 20;

// Reads `stream` to its end into `file` (positioned where the body goes). A
// body longer than sizeLimit (when not 0) ends the download before the piece
// that passed it is written. Returns 0 (INST_OK), 5 (INST_E_CANCELLED) or 9
// (INST_E_DOWNLOAD), with the step and code that ended it in *cause (left
// untouched on success). The stream is left open for the caller to close.
int32_t ReceiveToFile(net::HttpStream* stream, HANDLE file, uint64_t sizeLimit,
                      IDownloadPieces* pieces, EngineCause* cause);

}  // namespace engine
