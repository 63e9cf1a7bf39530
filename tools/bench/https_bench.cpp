// Download benchmark over TLS: the installer's HTTP client (HttpOpen/HttpRead
// with TLS through Schannel) against a reference downloader on WinINet, both
// fetching the same https body from the local TLS peer into a file, in the
// same prefix (whose root store trusts the test CA).
//
//   https_bench <host> <port> [folder for the files]
//
// Each download runs in a child process of its own; the parent prints MB/s,
// CPU seconds and peak working set of each and the ratios, for 1 MiB and
// 256 MiB (medians of five runs).
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/httpops.h"

namespace {

// Serves both clients. InternetReadFile is told this size, while HttpRead is given only the
// pointer, so the largest piece HttpRead hands over has to fit in it.
const int kPiece = 32768;

// Seconds on the performance counter. The frequency is asked for once and kept, since it does not
// change while the system runs. The zero point is arbitrary, so only differences between two calls
// mean anything.
double Now() {
  static LARGE_INTEGER f;
  if (!f.QuadPart) QueryPerformanceFrequency(&f);
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Kernel plus user time of the whole process, so work a library does on threads of its own is
// counted too. FILETIME counts 100 ns units: 15,000,000 of them divided by 1e7 give 1.5 seconds.
double CpuSeconds() {
  FILETIME c, e, k, u;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
  auto v = [](FILETIME t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime) / 1e7;
  };
  return v(k) + v(u);
}

// The peak covers the whole life of the process and never falls, which is why two downloads in one
// process could not be told apart by it.
size_t PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof(pmc);
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
  return pmc.PeakWorkingSetSize;
}

// A short write counts as a failure, just like an error.
bool WriteAll(HANDLE f, const char* p, DWORD n) {
  DWORD done = 0;
  return WriteFile(f, p, n, &done, nullptr) && done == n;
}

// One download in this process; prints "RESULT bytes seconds cpu peak".
int RunOne(const char* who, const char* host, unsigned port, unsigned long long size,
           const char* file) {
  // CREATE_ALWAYS empties a file left behind by an earlier run. On failure nothing is printed to
  // stdout, which Spawn takes as a failed run.
  HANDLE out = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 2;
  static char buf[kPiece];
  unsigned long long total = 0;
  // Both clocks start after the file is created but before either library is initialised, so
  // start-up, connection and handshake are part of the figures.
  double cpu0 = CpuSeconds(), t0 = Now();
  int rc = 0;
  // The path carries the size wanted, for example /stream/1048576 for 1 MiB, and the same number
  // is checked against the bytes received at the end.
  std::string path = "/stream/" + std::to_string(size);
  if (strcmp(who, "ours") == 0) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(1, 1), &wsa);
    std::wstring whost(host, host + strlen(host));
    std::wstring wpath(path.begin(), path.end());
    net::HttpEndpoint e;
    // The endpoint holds bare pointers into whost and wpath, so both strings must stay alive and
    // unchanged while it is in use.
    e.host = whost.c_str();
    e.port = port;
    e.path = wpath.c_str();
    e.secure = 1;
    net::HttpStream* s = nullptr;
    rc = net::HttpOpen(&e, nullptr, nullptr, &s);
    if (rc == 0) {
      int got = 0;
      // Zero means another piece arrived, and HTTP_E_END is the normal end, turned into success
      // below. A failed write leaves the loop with rc still zero; the piece is not added to total,
      // so the size check at the end catches it.
      while ((rc = net::HttpRead(s, buf, &got)) == 0) {
        if (!WriteAll(out, buf, static_cast<DWORD>(got))) break;
        total += static_cast<unsigned>(got);
      }
      if (rc == net::HTTP_E_END) rc = 0;
      net::HttpClose(s);
    }
    WSACleanup();
  } else {
    std::string url = "https://" + std::string(host) + ":" + std::to_string(port) + path;
    HINTERNET inet = InternetOpenA("bench", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    // The flags keep the WinINet cache out of it; otherwise a repeated run could be served from
    // disk instead of the network.
    HINTERNET req = inet ? InternetOpenUrlA(inet, url.c_str(), nullptr, 0,
                                            INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                                INTERNET_FLAG_PRAGMA_NOCACHE,
                                            0)
                         : nullptr;
    if (!req) {
      // The error has to be read before the session handle is closed below, as that call may
      // overwrite it. This branch also covers a failed InternetOpenA, because req is then null.
      rc = static_cast<int>(GetLastError());
    } else {
      DWORD got = 0;
      // A successful read of zero bytes is the end of the body. A failed read ends the loop as
      // well with rc still zero, and shows up only as a total that is too small.
      while (InternetReadFile(req, buf, kPiece, &got) && got > 0) {
        if (!WriteAll(out, buf, got)) break;
        total += got;
      }
      InternetCloseHandle(req);
    }
    if (inet) InternetCloseHandle(inet);
  }
  // Taken after the client has shut down but before the file is closed and deleted, so that
  // cleanup is not charged to either client.
  double seconds = Now() - t0, cpu = CpuSeconds() - cpu0;
  CloseHandle(out);
  DeleteFileA(file);
  // Failures go to stderr because stdout is the pipe that Spawn parses.
  if (rc != 0 || total != size) {
    fprintf(stderr, "%s: result %d, %llu of %llu bytes\n", who, rc, total, size);
    return 1;
  }
  // Field order and types must match the sscanf in Spawn.
  printf("RESULT %llu %.6f %.6f %llu\n", total, seconds, cpu,
         static_cast<unsigned long long>(PeakWorkingSet()));
  return 0;
}

// Throughput is in units of 10^6 bytes per second, the peak in units of 2^20 bytes. The numbers
// mean something only when ok is true.
struct Figures {
  bool ok = false;
  double mbps = 0, cpu = 0;
  double peakMiB = 0;
};

// Starts this same executable in its --one mode, collects its stdout through a pipe and parses the
// RESULT line. Any failure on the way returns Figures with ok false.
Figures Spawn(const char* self, const char* who, const char* host, unsigned port,
              unsigned long long size, const char* folder) {
  Figures f;
  std::string file = std::string(folder) + "\\bench-" + who + ".bin";
  std::string cmd = std::string("\"") + self + "\" --one " + who + " " + host + " " +
                    std::to_string(port) + " " + std::to_string(size) + " \"" + file + "\"";
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  HANDLE rd, wr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) return f;
  // The child needs only the write end, so the read end is taken out of inheritance.
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = wr;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi;
  std::string mutableCmd = cmd;
  if (!CreateProcessA(nullptr, &mutableCmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi)) {
    CloseHandle(rd);
    CloseHandle(wr);
    return f;
  }
  // The parent's copy of the write end must go before reading starts: as long as it is open,
  // ReadFile would never report the end of the pipe and the loop would hang.
  CloseHandle(wr);
  std::string text;
  char chunk[512];
  DWORD n;
  while (ReadFile(rd, chunk, sizeof(chunk), &n, nullptr) && n > 0) text.append(chunk, n);
  CloseHandle(rd);
  WaitForSingleObject(pi.hProcess, 600000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  unsigned long long bytes = 0, peak = 0;
  double seconds = 0, cpu = 0;
  size_t at = text.find("RESULT ");
  if (at == std::string::npos ||
      sscanf(text.c_str() + at, "RESULT %llu %lf %lf %llu", &bytes, &seconds, &cpu, &peak) != 4)
    return f;
  f.ok = true;
  // For example, 268435456 bytes in 2 seconds give 134.2 MB/s.
  f.mbps = seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0;
  f.cpu = cpu;
  f.peakMiB = static_cast<double>(peak) / 1048576.0;
  return f;
}

// One failed run voids the whole set. Speed and CPU time are sorted separately, so the two medians
// may come from different runs; with five values the middle one is index 2.
Figures Median(const char* self, const char* who, const char* host, unsigned port,
               unsigned long long size, const char* folder) {
  const int kRuns = 5;
  std::vector<double> mbps, cpu;
  Figures out;
  for (int i = 0; i < kRuns; ++i) {
    Figures f = Spawn(self, who, host, port, size, folder);
    if (!f.ok) return Figures();
    mbps.push_back(f.mbps);
    cpu.push_back(f.cpu);
    if (f.peakMiB > out.peakMiB) out.peakMiB = f.peakMiB;
  }
  std::sort(mbps.begin(), mbps.end());
  std::sort(cpu.begin(), cpu.end());
  out.ok = true;
  out.mbps = mbps[kRuns / 2];
  out.cpu = cpu[kRuns / 2];
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // The child mode. The seven arguments, program name included, come in the order in which Spawn
  // builds the command line.
  if (argc >= 7 && strcmp(argv[1], "--one") == 0)
    return RunOne(argv[2], argv[3], static_cast<unsigned>(atoi(argv[4])),
                  strtoull(argv[5], nullptr, 10), argv[6]);
  if (argc < 3) {
    fprintf(stderr, "usage: https_bench <host> <port> [folder]\n");
    return 2;
  }
  const char* host = argv[1];
  unsigned port = static_cast<unsigned>(atoi(argv[2]));
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const char* folder = argc >= 4 ? argv[3] : temp;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);

  printf("https, TLS 1.2 (the peer offers nothing else)\n");
  printf("%-8s %-10s %10s %9s %10s\n", "size", "client", "MB/s", "CPU s", "peak MiB");
  int failures = 0;
  for (unsigned long long size : {1ull << 20, 256ull << 20}) {
    // A short warm-up of both, so neither pays for first-use costs of the
    // prefix (library loading, the server's first connection).
    Spawn(self, "ours", host, port, 65536, folder);
    Spawn(self, "wininet", host, port, 65536, folder);
    // The machine is shared: each figure is the median of several runs,
    // alternating the two clients; the peak is the largest seen.
    Figures ours = Median(self, "ours", host, port, size, folder);
    Figures ref = Median(self, "wininet", host, port, size, folder);
    const char* label = size == (1ull << 20) ? "1 MiB" : "256 MiB";
    if (!ours.ok || !ref.ok) {
      printf("%-8s download failed (ours %d, wininet %d)\n", label, ours.ok, ref.ok);
      // A failed size does not stop the next one; it only makes the exit code 1.
      ++failures;
      continue;
    }
    printf("%-8s %-10s %10.1f %9.3f %10.1f\n", label, "ours", ours.mbps, ours.cpu, ours.peakMiB);
    printf("%-8s %-10s %10.1f %9.3f %10.1f\n", label, "wininet", ref.mbps, ref.cpu, ref.peakMiB);
    // Above 1 the first ratio favours our client, while for CPU and memory below 1 does. The CPU
    // time of a small download can read as zero, hence the guard.
    printf("%-8s %-10s %9.2fx %8.2fx %9.2fx\n", label, "ratio", ours.mbps / ref.mbps,
           ref.cpu > 0 ? ours.cpu / ref.cpu : 0.0, ours.peakMiB / ref.peakMiB);
  }
  return failures ? 1 : 0;
}
