// Download benchmark: the installer's HTTP client (HttpOpen/HttpRead, with
// TLS through Schannel for https) against a reference downloader on WinINet
// (InternetOpenUrl/InternetReadFile), both fetching the same body from a local
// peer into a file, in the same prefix (whose root store trusts the test CA).
//
//   download_bench http|https <host> <port> [folder for the files]
//
// Each download runs in a child process of its own so that its peak working
// set is its own; the parent prints MB/s, CPU seconds and peak working set of
// each and the ratios, for 1 MiB and 256 MiB (medians of five runs; a 1 MiB
// run is the average of 20 downloads, too short to time alone).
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
#include "sys/handle.h"

namespace {

const int kPiece = 32768;

// The peers serve bodies under different paths: the plain test server made
// files, the TLS peer streams them a megabyte at a time.
struct Scheme {
  const char* name;
  const char* label;
  const char* path;
  unsigned char secure;
};
const Scheme kSchemes[] = {
    {"http", "http", "/file?n=", 0},
    {"https", "https, TLS 1.2 (the peer offers nothing else)", "/stream/", 1},
};

const Scheme* FindScheme(const char* name) {
  for (const Scheme& s : kSchemes)
    if (strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

double Now() {
  static LARGE_INTEGER f;
  if (!f.QuadPart) QueryPerformanceFrequency(&f);
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

double CpuSeconds() {
  FILETIME c, e, k, u;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
  auto v = [](FILETIME t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime) / 1e7;
  };
  return v(k) + v(u);
}

size_t PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof(pmc);
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
  return pmc.PeakWorkingSetSize;
}

bool WriteAll(HANDLE f, const char* p, DWORD n) {
  DWORD done = 0;
  return WriteFile(f, p, n, &done, nullptr) && done == n;
}

// One download; its result, bytes and whether it succeeded.
bool DownloadOnce(const Scheme& scheme, const char* who, const char* host, unsigned port,
                  unsigned long long size, const char* file);

// Downloads in this process, repeated so that short ones add up to figures
// the process timers can resolve; prints "RESULT bytes seconds cpu peak" per
// download.
int RunOne(const Scheme& scheme, const char* who, const char* host, unsigned port,
           unsigned long long size, const char* file) {
  const int repeat = size < (16ull << 20) ? 20 : 1;
  double cpu0 = CpuSeconds(), t0 = Now();
  for (int i = 0; i < repeat; ++i)
    if (!DownloadOnce(scheme, who, host, port, size, file)) return 1;
  double seconds = (Now() - t0) / repeat, cpu = (CpuSeconds() - cpu0) / repeat;
  printf("RESULT %llu %.6f %.6f %llu\n", size, seconds, cpu,
         static_cast<unsigned long long>(PeakWorkingSet()));
  return 0;
}

bool DownloadOnce(const Scheme& scheme, const char* who, const char* host, unsigned port,
                  unsigned long long size, const char* file) {
  sys::FileHandle outFile(CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!outFile) return false;
  HANDLE out = outFile.Get();
  static char buf[kPiece];
  unsigned long long total = 0;
  int rc = 0;
  std::string path = scheme.path + std::to_string(size);
  if (strcmp(who, "ours") == 0) {
    // Started here as the engine starts it, once per download.
    WSADATA wsa;
    WSAStartup(MAKEWORD(1, 1), &wsa);
    std::wstring whost(host, host + strlen(host));
    std::wstring wpath(path.begin(), path.end());
    net::HttpEndpoint e;
    e.host = whost.c_str();
    e.port = port;
    e.path = wpath.c_str();
    e.secure = scheme.secure;
    net::HttpStream* s = nullptr;
    rc = net::HttpOpen(&e, nullptr, nullptr, &s);
    if (rc == 0) {
      int got = 0;
      while ((rc = net::HttpRead(s, buf, &got)) == 0) {
        if (!WriteAll(out, buf, static_cast<DWORD>(got))) break;
        total += static_cast<unsigned>(got);
      }
      if (rc == net::HTTP_E_END) rc = 0;
      net::HttpClose(s);
    }
    WSACleanup();
  } else {
    std::string url = std::string(scheme.name) + "://" + host + ":" + std::to_string(port) + path;
    HINTERNET inet = InternetOpenA("bench", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET req = inet ? InternetOpenUrlA(inet, url.c_str(), nullptr, 0,
                                            INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                                INTERNET_FLAG_PRAGMA_NOCACHE,
                                            0)
                         : nullptr;
    if (!req) {
      rc = static_cast<int>(GetLastError());
    } else {
      DWORD got = 0;
      while (InternetReadFile(req, buf, kPiece, &got) && got > 0) {
        if (!WriteAll(out, buf, got)) break;
        total += got;
      }
      InternetCloseHandle(req);
    }
    if (inet) InternetCloseHandle(inet);
  }
  outFile.Close();
  DeleteFileA(file);
  if (rc != 0 || total != size) {
    fprintf(stderr, "%s: result %d, %llu of %llu bytes\n", who, rc, total, size);
    return false;
  }
  return true;
}

struct Figures {
  bool ok = false;
  double mbps = 0, cpu = 0;
  double peakMiB = 0;
};

Figures Spawn(const char* self, const Scheme& scheme, const char* who, const char* host,
              unsigned port, unsigned long long size, const char* folder) {
  Figures f;
  std::string file = std::string(folder) + "\\bench-" + who + ".bin";
  std::string cmd = std::string("\"") + self + "\" --one " + scheme.name + " " + who + " " + host + " " +
                    std::to_string(port) + " " + std::to_string(size) + " \"" + file + "\"";
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  sys::UniqueHandle rd, wr;
  if (!CreatePipe(rd.Receive(), wr.Receive(), &sa, 0)) return f;
  SetHandleInformation(rd.Get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = wr.Get();
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi;
  std::string mutableCmd = cmd;
  if (!CreateProcessA(nullptr, &mutableCmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi))
    return f;
  sys::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  wr.Close();  // the child holds the only write end: EOF when it exits
  std::string text;
  char chunk[512];
  DWORD n;
  while (ReadFile(rd.Get(), chunk, sizeof(chunk), &n, nullptr) && n > 0) text.append(chunk, n);
  WaitForSingleObject(process.Get(), 600000);
  unsigned long long bytes = 0, peak = 0;
  double seconds = 0, cpu = 0;
  size_t at = text.find("RESULT ");
  if (at == std::string::npos ||
      sscanf(text.c_str() + at, "RESULT %llu %lf %lf %llu", &bytes, &seconds, &cpu, &peak) != 4)
    return f;
  f.ok = true;
  f.mbps = seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0;
  f.cpu = cpu;
  f.peakMiB = static_cast<double>(peak) / 1048576.0;
  return f;
}

// Runs both clients several times, alternating, and keeps the medians of
// throughput and CPU time and the largest peak of each.
void Medians(const char* self, const Scheme& scheme, const char* host, unsigned port,
             unsigned long long size, const char* folder, Figures* ours, Figures* ref) {
  const int kRuns = 5;
  const char* who[2] = {"ours", "wininet"};
  Figures* out[2] = {ours, ref};
  std::vector<double> mbps[2], cpu[2];
  for (int i = 0; i < kRuns; ++i) {
    for (int k = 0; k < 2; ++k) {
      Figures f = Spawn(self, scheme, who[k], host, port, size, folder);
      if (!f.ok) {
        *out[k] = Figures();
        return;
      }
      if (getenv("NI_BENCH_VERBOSE"))
        fprintf(stderr, "  %s %s %llu: %.1f MB/s, %.3f s CPU\n", scheme.name, who[k], size, f.mbps,
                f.cpu);
      mbps[k].push_back(f.mbps);
      cpu[k].push_back(f.cpu);
      if (f.peakMiB > out[k]->peakMiB) out[k]->peakMiB = f.peakMiB;
    }
  }
  for (int k = 0; k < 2; ++k) {
    std::sort(mbps[k].begin(), mbps[k].end());
    std::sort(cpu[k].begin(), cpu[k].end());
    out[k]->ok = true;
    out[k]->mbps = mbps[k][kRuns / 2];
    out[k]->cpu = cpu[k][kRuns / 2];
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 8 && strcmp(argv[1], "--one") == 0) {
    const Scheme* scheme = FindScheme(argv[2]);
    if (!scheme) return 2;
    return RunOne(*scheme, argv[3], argv[4], static_cast<unsigned>(atoi(argv[5])),
                  strtoull(argv[6], nullptr, 10), argv[7]);
  }
  const Scheme* scheme = argc >= 4 ? FindScheme(argv[1]) : nullptr;
  if (!scheme) {
    fprintf(stderr, "usage: download_bench http|https <host> <port> [folder]\n");
    return 2;
  }
  const char* host = argv[2];
  unsigned port = static_cast<unsigned>(atoi(argv[3]));
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const char* folder = argc >= 5 ? argv[4] : temp;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);

  printf("%s\n", scheme->label);
  printf("%-8s %-10s %10s %9s %10s\n", "size", "client", "MB/s", "CPU s", "peak MiB");
  int failures = 0;
  for (unsigned long long size : {1ull << 20, 256ull << 20}) {
    // A short warm-up of both, so neither pays for first-use costs of the
    // prefix (library loading, the server's first connection).
    Spawn(self, *scheme, "ours", host, port, 65536, folder);
    Spawn(self, *scheme, "wininet", host, port, 65536, folder);
    // The machine is shared: each figure is the median of several runs,
    // alternating the two clients; the peak is the largest seen.
    Figures ours, ref;
    Medians(self, *scheme, host, port, size, folder, &ours, &ref);
    const char* label = size == (1ull << 20) ? "1 MiB" : "256 MiB";
    if (!ours.ok || !ref.ok) {
      printf("%-8s download failed (ours %d, wininet %d)\n", label, ours.ok, ref.ok);
      ++failures;
      continue;
    }
    printf("%-8s %-10s %10.1f %9.3f %10.1f\n", label, "ours", ours.mbps, ours.cpu, ours.peakMiB);
    printf("%-8s %-10s %10.1f %9.3f %10.1f\n", label, "wininet", ref.mbps, ref.cpu, ref.peakMiB);
    printf("%-8s %-10s %9.2fx %8.2fx %9.2fx\n", label, "ratio", ours.mbps / ref.mbps,
           ref.cpu > 0 ? ours.cpu / ref.cpu : 0.0, ours.peakMiB / ref.peakMiB);
  }
  return failures ? 1 : 0;
}
