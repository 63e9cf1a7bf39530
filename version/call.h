// The version service call: posts the request document to the service host
// (port 80, path "versioncheckxml") and reads the reply record. Windows only.
#pragma once

#include <cstdint>

#include "net/httpops.h"
#include "version/document.h"
#include "version/records.h"

// The response buffer starts at this size and grows by kVersionBufferGrowth
// while a reply fills it exactly; a reply that fills kVersionBufferMax is
// refused.
const uint32_t kVersionBufferFirst = 131072;
const uint32_t kVersionBufferGrowth = 4;
const uint32_t kVersionBufferMax = 2097152;

// Where a call that did not return 0 stopped, for the caller that wants more
// than the code (the engine shows one code for every failure).
enum class VersionCallStep : int32_t {
  None = 0,
  Arguments,       // 7011
  ComposeRequest,  // 5000 or 7002 from ComposeVersionRequest
  ResponseBuffer,  // 7002
  Transact,        // netCode holds HttpTransact's code, returned unchanged
  ReplyTooLarge,   // 5000: the reply filled the largest buffer
  ReadReply,       // 5000: replyFault says why
};

struct VersionCallCause {
  VersionCallStep step = VersionCallStep::None;
  int32_t netCode = 0;                                  // step Transact
  VersionReplyFault replyFault = VersionReplyFault::None;  // step ReadReply
  uint32_t requestsSent = 0;  // POSTs made, one per buffer size tried
  uint32_t bufferSize = 0;    // the last response buffer's size
};

// capacity: on entry the reply record's capacity in bytes (at least
// sizeof(VersionReply)), set to sizeof(VersionReply) on success. The proxy
// comes from the request's last two fields when its size covers them.
// credentials are passed to HttpTransact (may be null: none). cause may be
// null. Returns 0, 7011, 5000, 7002 or the network code of the exchange.
int32_t VersionCall(const wchar_t* host, uint32_t* capacity, const VersionRequest* request,
                    const net::HttpCredentials* credentials, VersionReply* reply,
                    VersionCallCause* cause = nullptr);
