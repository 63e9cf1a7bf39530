// Download links taken apart: the scheme decides TLS, an explicit port is
// kept, and links the download cannot use are refused.
#include <gtest/gtest.h>

#include "engine/download_link.h"

namespace {

struct LinkCase {
  const wchar_t* link;
  bool ok;
  const wchar_t* host;
  uint32_t port;
  bool secure;
  const wchar_t* path;
  const wchar_t* query;
};

const LinkCase kCases[] = {
    {L"http://h.example/p/ko.msi", true, L"h.example", 80, false, L"p/ko.msi", L""},
    {L"https://h.example/ko.msi", true, L"h.example", 443, true, L"ko.msi", L""},
    {L"HTTPS://h.example:8443/ko.msi", true, L"h.example", 8443, true, L"ko.msi", L""},
    {L"http://127.0.0.98:8080/packages/valid.msi", true, L"127.0.0.98", 8080, false,
     L"packages/valid.msi", L""},
    {L"http://h/banner?product=kvt&lng=1033#top", true, L"h", 80, false, L"banner",
     L"product=kvt&lng=1033"},
    {L"http://h/", true, L"h", 80, false, L"", L""},
    {L"http://[::1]:81/x", true, L"[::1]", 81, false, L"x", L""},
    {L"http://h.example", false},          // no path after the host
    {L"h.example/ko.msi", false},          // no scheme
    {L"ftp://h.example/ko.msi", false},    // a scheme the download does not speak
    {L"http:///ko.msi", false},            // no host
    {L"http://:80/ko.msi", false},         // no host before the port
    {L"http://h:0/ko.msi", false},         // port out of range
    {L"http://h:65536/ko.msi", false},
    {L"http://h:8o/ko.msi", false},        // not a number
    {L"http://h:/ko.msi", false},          // empty port
    {L"http://user:pw@h/ko.msi", false},   // credentials in the link
    {L"http://h?x=1", false},              // query but no path
    {L"", false},
};

TEST(DownloadLink, Table) {
  for (const LinkCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "link " << (c.link ? c.link : L"(null)"));
    engine::DownloadLink link;
    link.host = L"unchanged";
    ASSERT_EQ(engine::ParseDownloadLink(c.link, &link), c.ok);
    if (!c.ok) {
      EXPECT_EQ(link.host, L"unchanged") << "a refused link changes nothing";
      continue;
    }
    EXPECT_EQ(link.host, c.host);
    EXPECT_EQ(link.port, c.port);
    EXPECT_EQ(link.secure, c.secure);
    EXPECT_EQ(link.path, c.path);
    EXPECT_EQ(link.query, c.query);
  }
  EXPECT_FALSE(engine::ParseDownloadLink(nullptr, nullptr));
}

}  // namespace
