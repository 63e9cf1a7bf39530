// Result codes of the network layers: one numeric space shared by the socket
// transport, the message code and the HTTP operations. 0 is success.
#pragma once

namespace net {

enum : int {
  HTTP_OK = 0,
  HTTP_E_NO_MEMORY = 20000,
  HTTP_E_CONNECT_ARGS = 20001,
  HTTP_E_RESOLVE = 20002,
  HTTP_E_CONNECT = 20003,
  HTTP_E_PROXY_AUTH = 20004,
  HTTP_E_INVALID = 20005,
  HTTP_E_SEND = 20006,
  HTTP_E_BAD_RESPONSE = 20007,
  HTTP_E_PROXY_RESOLVE = 20008,
  HTTP_E_PROXY_CONNECT = 20009,
  HTTP_E_RECEIVE = 20010,
  HTTP_E_NOT_FOUND = 20011,
  HTTP_E_REDIRECT = 20012,
  HTTP_E_USE_PROXY = 20013,
  HTTP_E_CLIENT = 20014,
  HTTP_E_AUTH = 20015,
  HTTP_E_FORBIDDEN = 20016,
  HTTP_E_SERVER = 20017,
  // 20018 is not assigned.
  HTTP_E_TRUNCATED = 20019,
  HTTP_E_END = 20020,
  HTTP_E_WOULD_BLOCK = 20021,
  HTTP_E_BAD_URL = 20022,
  HTTP_E_METHOD = 20023,
  HTTP_E_TOO_MANY_RETRIES = 20024,
};

}  // namespace net
