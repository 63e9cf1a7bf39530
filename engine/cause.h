// Why the engine's last failing step failed. The run reports one result code
// (the wizard shows one text per code); the cause keeps what that code
// flattens: which step stopped and the code its layer returned.
#pragma once

#include <cstdint>

enum class EngineStep : int32_t {
  None = 0,
  TempFolder,        // code: Win32 error
  VersionCall,       // code: the version call's result (5000, 7002, 7011, 200xx)
  VersionNewer,      // installed newer than offered
  VersionSame,       // equal, or a version that does not read
  NoLink,            // the reply named no download link
  BadLink,           // no "://", unknown scheme, no path, bad port
  PackageFile,       // code: Win32 error naming or opening the package file
  DownloadOpen,      // code: HttpOpen's network code
  DownloadRead,      // code: HttpRead's network code (body ended early)
  DownloadWrite,     // code: Win32 error writing the file
  DownloadOversize,  // the body went past the reply's "Size"
  DownloadCancelled, // the progress call said stop
  DownloadAborted,   // the engine was aborted during the download
  PackageLock,       // code: Win32 error locking the package
  PackageSignature,  // code: engine::SignatureCause
  PackageDatabase,   // code: MsiOpenDatabaseW's result
  ProgramFiles,      // "ProgramFilesDir" unreadable
};

struct EngineCause {
  EngineStep step = EngineStep::None;
  int32_t code = 0;
};
