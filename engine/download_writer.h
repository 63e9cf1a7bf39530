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
// to 1 MiB of a 1 MiB block, the last one shorter). Under Wine every WriteFile
// costs 15-25 us on top of its copy, so 32 KiB writes alone took a third of a
// fast loopback download; receiving straight into the block, instead of into
// the transport's read-ahead, then a piece buffer, then the block, saves two
// copies of every byte (measured on 256 MiB over loopback, i686: 0.34 ->
// 0.22-0.28 s CPU).
// Plain http gets 2 MiB: on loopback every receive fills what room there is
// (256 MiB took 259 receives, none found the socket empty), so the block
// size alone sets the number of receives and writes, and each pair costs a
// round trip to the Wine server. Measured i686 under Wine into a memory file
// system, against WinINet with 1 MiB reads, alternating builds: 1 GiB went
// from 0.98-1.01x (1 MiB blocks) to 1.10-1.18x, CPU per MB 0.90-0.96x; 256
// MiB stays level (0.97-1.05x); 4 MiB blocks fell to 0.81-0.93x, 512 KiB to
// 0.75x. Over TLS the block stays at 1 MiB: the TLS layer's buffers already
// make that the larger footprint (23.8 MiB peak), and every further MiB of
// block is a MiB more resident.
// Overlapping the write with the next receive does not come for free here:
// an overlapped WriteFile to a regular file under Wine answers
// ERROR_IO_PENDING with the data already written (256 x 1 MiB: all the time
// inside WriteFile, none in the wait), and a writer thread, with the peer and
// Wine on the same two cores, made 256 MiB slower (0.77x).
constexpr size_t kDownloadWriteBlock = 2u << 20;
constexpr size_t kDownloadWriteBlockTls = 1u << 20;
constexpr size_t DownloadWriteBlock(bool secure) {
  return secure ? kDownloadWriteBlockTls : kDownloadWriteBlock;
}

// Reads `stream` to its end into `file` (positioned where the body goes),
// through a block of blockBytes (DownloadWriteBlock of the link's scheme). A
// body longer than sizeLimit (when not 0) ends the download before the piece
// that passed it is written. Returns 0 (INST_OK), 5 (INST_E_CANCELLED) or 9
// (INST_E_DOWNLOAD), with the step and code that ended it in *cause (left
// untouched on success). The stream is left open for the caller to close.
int32_t ReceiveToFile(net::HttpStream* stream, HANDLE file, size_t blockBytes,
                      uint64_t sizeLimit, IDownloadPieces* pieces, EngineCause* cause);

}  // namespace engine
