// Where the installer's proxy comes from: the product's own network
// configuration file, else the current user's Internet Explorer settings.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

constexpr size_t kProxyHostChars = 256;  // 255 and the terminator

// "%DaContents%\system\net\cnetcfg\cnetcfg.ini", section "PROXY". Clears the
// outputs first; true when the file gave a usable answer ("EnableProxy" 0, or
// non-zero with a host and a port). A non-zero "EnableProxy" without host or
// port leaves what it read in the outputs and returns false. A variable that
// does not name a local drive path (UNC or device paths) is not read at all.
bool ReadProxyIni(int* enabled, uint32_t* port, wchar_t* host /* kProxyHostChars */);

// "ProxyEnable" and "ProxyServer" below HKCU's Internet Settings; true when
// the proxy is enabled and the server text could be read. The port stays as
// it was when the text names none.
bool ReadIeProxy(wchar_t* host /* kProxyHostChars */, uint32_t* port);

// Parses one "ProxyServer" text (exposed for tests): the "http=" entry when
// there is one, else the whole text; "http://" dropped; ":port" read.
void ParseIeProxyServer(const wchar_t* text, wchar_t* host /* kProxyHostChars */, uint32_t* port);

// Both sources combined as preparation uses them: the file's answer stands
// when it gave one (also when it turns the proxy off); otherwise Internet
// Explorer's proxy, enabled; otherwise what the file left. Only enabled == 1
// means a proxy is used.
void ReadProxySources(int* enabled, uint32_t* port, wchar_t* host /* kProxyHostChars */);

}  // namespace net
