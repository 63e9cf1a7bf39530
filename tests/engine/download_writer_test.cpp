// The download's receive loop against a local HTTP test server
// (tests/servers/http_server.py on 127.0.0.142) into a real file: the whole
// body byte-exact in the file, every piece the caller sees at most 32 KiB
// with a final 0, and each way a download ends with its exact result, step
// and code (cancelled, aborted, past the size limit, cut short, stalled, a
// file that cannot be written, a block too small to receive into), with the
// plain-http block and, for a few rows, the smaller TLS one. Nothing past a
// failure reaches the file.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/download_writer.h"
#include "engine/result.h"
#include "net/httpops.h"

namespace {

const wchar_t kHost[] = L"127.0.0.142";
const uint32_t kPort = 18080;

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i & 0xFF);
  return s;
}

// The caller's side: records every piece, cancels or aborts at a given one.
class CRecorder : public engine::IDownloadPieces {
 public:
  CRecorder(int cancelAt, int abortAt) : cancelAt_(cancelAt), abortAt_(abortAt) {}
  bool OnPiece(uint32_t bytes) override {
    pieces.push_back(bytes);
    total += bytes;
    return static_cast<int>(pieces.size()) != cancelAt_;
  }
  bool Aborted() override { return static_cast<int>(pieces.size()) == abortAt_; }
  std::vector<uint32_t> pieces;
  uint64_t total = 0;

 private:
  int cancelAt_;
  int abortAt_;
};

struct Case {
  const char* name;
  const wchar_t* path;
  uint64_t sizeLimit;
  int cancelAt;  // piece number (from 1) whose OnPiece says stop; 0: never
  int abortAt;   // piece number after which the engine is aborted; 0: never
  bool readOnly;  // the file handle cannot write
  uint32_t timeoutSeconds;
  int32_t result;
  EngineStep step;
  int32_t code;
  std::string body;   // what the server sends of the body
  uint64_t reported;  // bytes the pieces add up to; ~0: as checked in the row
  size_t block = engine::kDownloadWriteBlock;  // plain http's unless the row says
};

constexpr uint64_t kChecked = ~0ull;

const Case kCases[] = {
    {"whole body", L"/len?n=3000007", 0, 0, 0, false, 60, INST_OK, EngineStep::None, 0,
     Pattern(3000007), 3000007},
    {"exactly the limit", L"/len?n=3000007", 3000007, 0, 0, false, 60, INST_OK, EngineStep::None, 0,
     Pattern(3000007), 3000007},
    {"empty body", L"/len?n=0", 0, 0, 0, false, 60, INST_OK, EngineStep::None, 0, "", 0},
    {"chunked", L"/chunked", 0, 0, 0, false, 60, INST_OK, EngineStep::None, 0,
     "hello" + Pattern(26), 31},
    {"until close", L"/close", 0, 0, 0, false, 60, INST_OK, EngineStep::None, 0, Pattern(3000),
     3000},
    {"past the limit", L"/len?n=3000000", 2000000, 0, 0, false, 60, INST_E_DOWNLOAD,
     EngineStep::DownloadOversize, 0, Pattern(3000000), kChecked},
    {"cut short", L"/short?n=3000000&send=2500000", 0, 0, 0, false, 60, INST_E_DOWNLOAD,
     EngineStep::DownloadRead, net::HTTP_E_TRUNCATED, Pattern(2500000), 2500000},
    {"stalled", L"/stall", 0, 0, 0, false, 2, INST_E_DOWNLOAD, EngineStep::DownloadRead,
     net::HTTP_E_RECEIVE, "abcd", 4},
    {"cancelled at the fifth piece", L"/len?n=3000000", 0, 5, 0, false, 60, INST_E_CANCELLED,
     EngineStep::DownloadCancelled, 0, Pattern(3000000), kChecked},
    {"aborted after the third piece", L"/len?n=3000000", 0, 0, 3, false, 60, INST_E_DOWNLOAD,
     EngineStep::DownloadAborted, 0, Pattern(3000000), kChecked},
    {"file not writable", L"/len?n=3000000", 0, 0, 0, true, 60, INST_E_DOWNLOAD,
     EngineStep::DownloadWrite, ERROR_ACCESS_DENIED, Pattern(3000000), kChecked},
    // The block TLS downloads use: more flushes of the same body.
    {"whole body, TLS block", L"/len?n=3000007", 0, 0, 0, false, 60, INST_OK, EngineStep::None, 0,
     Pattern(3000007), 3000007, engine::kDownloadWriteBlockTls},
    {"past the limit, TLS block", L"/len?n=3000000", 2000000, 0, 0, false, 60, INST_E_DOWNLOAD,
     EngineStep::DownloadOversize, 0, Pattern(3000000), kChecked, engine::kDownloadWriteBlockTls},
    {"cut short, TLS block", L"/short?n=3000000&send=2500000", 0, 0, 0, false, 60,
     INST_E_DOWNLOAD, EngineStep::DownloadRead, net::HTTP_E_TRUNCATED, Pattern(2500000), 2500000,
     engine::kDownloadWriteBlockTls},
    // Too small to take one direct receive: refused before anything is read.
    {"block too small", L"/len?n=3000000", 0, 0, 0, false, 60, INST_E_DOWNLOAD,
     EngineStep::DownloadWrite, ERROR_INVALID_PARAMETER, Pattern(3000000), 0,
     static_cast<size_t>(net::kHttpDirectRead) - 1},
};

class DownloadWriter : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &wsa_), 0);
    wchar_t folder[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    wchar_t name[MAX_PATH];
    ASSERT_NE(GetTempFileNameW(folder, L"dw_", 0, name), 0u);
    path_ = name;
  }
  void TearDown() override {
    DeleteFileW(path_.c_str());
    WSACleanup();
  }
  std::string FileBytes() const {
    std::string bytes;
    HANDLE f = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof(buf), &got, nullptr) && got > 0) bytes.append(buf, got);
    CloseHandle(f);
    return bytes;
  }
  WSADATA wsa_;
  std::wstring path_;
};

TEST_P(DownloadWriter, EndsAsExpected) {
  const Case& c = GetParam();
  net::HttpEndpoint e;
  e.host = kHost;
  e.port = kPort;
  e.path = c.path;
  net::HttpRequestData data;
  net::HttpStream* stream = nullptr;
  ASSERT_EQ(net::detail::RunOperation(false, &e, nullptr, &data, c.timeoutSeconds, &stream), 0);
  ASSERT_NE(stream, nullptr);
  HANDLE file = CreateFileW(path_.c_str(), c.readOnly ? GENERIC_READ : GENERIC_WRITE,
                            FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CRecorder recorder(c.cancelAt, c.abortAt);
  EngineCause cause;
  const int32_t result = engine::ReceiveToFile(stream, file, c.block, c.sizeLimit, &recorder, &cause);
  CloseHandle(file);
  net::HttpClose(stream);

  EXPECT_EQ(result, c.result);
  EXPECT_EQ(cause.step, c.step);
  EXPECT_EQ(cause.code, c.code);
  // A refused block ends the download before the first receive; every other
  // way shows at least one piece (the final 0 of an empty body included).
  if (c.code == ERROR_INVALID_PARAMETER) {
    EXPECT_TRUE(recorder.pieces.empty());
  } else {
    ASSERT_FALSE(recorder.pieces.empty());
  }
  for (uint32_t piece : recorder.pieces) EXPECT_LE(piece, static_cast<uint32_t>(net::kHttpReadPiece));
  const std::string written = FileBytes();
  if (c.result == INST_OK) {
    EXPECT_EQ(recorder.pieces.back(), 0u);
    EXPECT_EQ(written.size(), c.body.size());
    EXPECT_TRUE(written == c.body) << "file differs from the body";
  } else {
    // What reached the file is the body's start, never more than was let
    // through.
    EXPECT_LE(written.size(), recorder.total);
    EXPECT_TRUE(c.body.compare(0, written.size(), written) == 0) << "file is not the body's start";
  }
  if (c.reported != kChecked) {
    EXPECT_EQ(recorder.total, c.reported);
  }
  if (c.step == EngineStep::DownloadOversize) {
    EXPECT_GT(recorder.total, c.sizeLimit);
    EXPECT_LE(recorder.total, c.sizeLimit + net::kHttpReadPiece);
    EXPECT_LE(written.size(), c.sizeLimit);
  }
  if (c.cancelAt) {
    EXPECT_EQ(recorder.pieces.size(), static_cast<size_t>(c.cancelAt));
  }
  if (c.abortAt) {
    EXPECT_EQ(recorder.pieces.size(), static_cast<size_t>(c.abortAt));
  }
  if (c.readOnly) {
    EXPECT_EQ(written.size(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadWriter, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
