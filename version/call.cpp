/*
 * Carries out one exchange with the version service: it checks the arguments, composes the request
 * text, posts it and parses the answer into the caller's reply record. The size of the answer is
 * not known beforehand, so when it fills the buffer the same request is posted again with a larger
 * one. Each failure goes through Fail, which notes the step in the cause beside the returned code.
 */
#include "version/call.h"

#include <new>

namespace {

const wchar_t kServicePath[] = L"versioncheckxml";
const uint32_t kServicePort = 80;

// Keeps the failing step beside the code the caller gets.
int32_t Fail(VersionCallCause* cause, VersionCallStep step, int32_t code) {
  cause->step = step;
  return code;
}

}  // namespace

int32_t VersionCall(const wchar_t* host, uint32_t* capacity, const VersionRequest* request,
                    const net::HttpCredentials* credentials, VersionReply* reply,
                    VersionCallCause* cause) {
  VersionCallCause local;
  VersionCallCause& c = cause ? *cause : local;
  // Clears what an earlier call may have left in a cause the caller uses again.
  c = VersionCallCause();
  if (!capacity || !request || !reply || *capacity < sizeof(VersionReply))
    return Fail(&c, VersionCallStep::Arguments, VERSION_E_ARGUMENTS);

  SVersionRequestText body;
  if (int32_t rc = ComposeVersionRequest(request, &body))
    return Fail(&c, VersionCallStep::ComposeRequest, rc);

  net::HttpEndpoint endpoint;
  endpoint.host = host;
  endpoint.port = kServicePort;
  endpoint.path = kServicePath;
  endpoint.secure = 0;
  // A shorter record (an older caller) ends before the proxy fields.
  if (request->size >= sizeof(VersionRequest) && request->proxyHost[0]) {
    endpoint.proxyHost = request->proxyHost;
    endpoint.proxyPort = static_cast<uint32_t>(request->proxyPort);
  }
  net::HttpCredentials none;
  if (!credentials) credentials = &none;

  std::unique_ptr<char[]> response;
  // The sizes tried are 131072, 524288 and 2097152, so at most three requests are sent; a reply
  // that fills the last one is refused.
  uint32_t size = kVersionBufferFirst;
  uint32_t received = 0;
  for (;;) {
    response.reset(new (std::nothrow) char[size]);
    c.bufferSize = size;
    if (!response) return Fail(&c, VersionCallStep::ResponseBuffer, VERSION_E_NO_MEMORY);
    // Built anew on each round because HttpTransact overwrites responseLength with the number of
    // bytes received.
    net::HttpRequestData data;
    data.body = body.bytes.get();
    data.bodyLength = body.length;
    data.response = response.get();
    data.responseLength = size;
    ++c.requestsSent;
    if (int rc = net::HttpTransact(&endpoint, credentials, &data)) {
      c.netCode = rc;
      return Fail(&c, VersionCallStep::Transact, rc);
    }
    received = data.responseLength;
    // HttpTransact stops at the buffer's end: a full buffer may hold a cut reply.
    if (received < size) break;
    if (size > kVersionBufferMax - 1)
      return Fail(&c, VersionCallStep::ReplyTooLarge, VERSION_E_DOCUMENT);
    size *= kVersionBufferGrowth;
  }

  if (int32_t rc = ReadVersionReply(response.get(), received, reply, &c.replyFault))
    return Fail(&c, VersionCallStep::ReadReply, rc);
  reply->changeLogLength = 0;
  *capacity = sizeof(VersionReply);
  return VERSION_OK;
}
