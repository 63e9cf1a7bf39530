// Download benchmark: the installer's download (HttpOpen and the engine's
// receive loop, with TLS through Schannel for https) against WinINet
// (InternetOpenUrl/InternetReadFile) at two read sizes, all fetching the same
// body from a local peer into a file, in the same prefix (whose root store
// trusts the test CA). The reference a ratio is taken against is the best
// WinINet row, the read size a user would tune it to; the native download
// that run.sh measured outside Wine on the same peer is printed beside it as
// the loopback ceiling.
//
//   download_bench http|https <host> <port> <folder> [size=MBps/cpu/peakMiB ...]
//
// Each download runs in a child process of its own so that its peak working
// set is its own; the parent prints MB/s, CPU seconds, CPU per MB and peak
// working set of each client, and ours against the best WinINet and against
// the ceiling, for 1 MiB, 256 MiB and 1 GiB (medians of NI_BENCH_RUNS runs,
// default 7), with the machine's load average before and after.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/download_writer.h"
#include "net/httpops.h"
#include "net/tls_reuse.h"
#include "sys/handle.h"

namespace {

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

// The clients. "ours" is the engine's own receive loop (engine/
// download_writer: 32 KiB pieces to the caller, 1 MiB file writes) behind
// HttpOpen, with the package size as its limit, as the engine runs it.
// WinINet reads (and writes) as much as its read size asks for; it keeps its
// connection from one download to the next (measured: 20 downloads of one
// process on one server connection), while each of ours connects anew.
enum class Kind { Ours, WinInet };
struct Client {
  const char* name;
  Kind kind;
  DWORD readSize;
};
const Client kClients[] = {
    {"ours", Kind::Ours, net::kHttpReadPiece},
    {"wininet-32k", Kind::WinInet, 32768},
    {"wininet-1m", Kind::WinInet, 1u << 20},
};
constexpr size_t kOurs = 0;
constexpr size_t kWinInetLarge = 2;

constexpr size_t kClientCount() { return sizeof(kClients) / sizeof(kClients[0]); }

const Client* FindClient(const char* name) {
  for (const Client& c : kClients)
    if (strcmp(c.name, name) == 0) return &c;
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

struct DownloadArgs {
  const Scheme* scheme;
  const Client* client;
  const char* host;
  unsigned port;
  unsigned long long size;
  const char* file;
  int repeat;  // downloads in this process
  // Ours: what the process's connections share (one per process, as the
  // engine keeps one for its lifetime).
  net::CTlsReuse* reuse;
};

// What the engine's download does with each piece: the handler counts it
// (the wizard's progress bar), and the engine's abort flag is read under its
// lock.
class CPieceCount : public engine::IDownloadPieces {
 public:
  CPieceCount() { InitializeCriticalSection(&lock_); }
  ~CPieceCount() override { DeleteCriticalSection(&lock_); }
  bool OnPiece(uint32_t bytes) override {
    total += bytes;
    return true;
  }
  bool Aborted() override {
    EnterCriticalSection(&lock_);
    const bool aborted = abort_;
    LeaveCriticalSection(&lock_);
    return aborted;
  }
  unsigned long long total = 0;

 private:
  CRITICAL_SECTION lock_;
  bool abort_ = false;
};

// Ours, as the engine runs it: Winsock started and the TLS reuse made once
// for the process, then HttpOpen, the engine's receive loop and HttpClose
// per download.
int DownloadOurs(const DownloadArgs& a, const std::string& path, char*, HANDLE out,
                 unsigned long long* total) {
  std::wstring whost(a.host, a.host + strlen(a.host));
  std::wstring wpath(path.begin(), path.end());
  net::HttpEndpoint e;
  e.host = whost.c_str();
  e.port = a.port;
  e.path = wpath.c_str();
  e.secure = a.scheme->secure;
  e.tlsReuse = a.reuse;
  net::HttpStream* s = nullptr;
  int rc = net::HttpOpen(&e, nullptr, nullptr, &s);
  if (rc != 0) return rc;
  CPieceCount pieces;
  EngineCause cause;
  rc = engine::ReceiveToFile(s, out, engine::DownloadWriteBlock(e.secure != 0), a.size, &pieces,
                            &cause);
  if (rc != 0) fprintf(stderr, "ours: step %d, code %d\n", static_cast<int>(cause.step), cause.code);
  *total = pieces.total;
  net::HttpClose(s);
  return rc;
}

int DownloadWinInet(const DownloadArgs& a, const std::string& path, char* buf, HANDLE out,
                    unsigned long long* total) {
  std::string url = std::string(a.scheme->name) + "://" + a.host + ":" + std::to_string(a.port) + path;
  int rc = 0;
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
    while (InternetReadFile(req, buf, a.client->readSize, &got) && got > 0) {
      if (!WriteAll(out, buf, got)) break;
      *total += got;
    }
    InternetCloseHandle(req);
  }
  if (inet) InternetCloseHandle(inet);
  return rc;
}

// One download into a fresh file. The time and CPU run from the file's
// creation to its closing; deleting it afterwards is left out: the file
// system frees a quarter gigabyte of just-written pages in anything from
// 0.2 to 3 s on a shared machine (measured), which would drown the figures.
bool DownloadOnce(const DownloadArgs& a, char* buf, double* seconds, double* cpu) {
  const double t0 = Now(), c0 = CpuSeconds();
  sys::FileHandle outFile(CreateFileA(a.file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!outFile) return false;
  unsigned long long total = 0;
  std::string path = a.scheme->path + std::to_string(a.size);
  int rc = a.client->kind == Kind::Ours ? DownloadOurs(a, path, buf, outFile.Get(), &total)
                                        : DownloadWinInet(a, path, buf, outFile.Get(), &total);
  outFile.Close();
  *seconds += Now() - t0;
  *cpu += CpuSeconds() - c0;
  DeleteFileA(a.file);
  if (rc != 0 || total != a.size) {
    fprintf(stderr, "%s: result %d, %llu of %llu bytes\n", a.client->name, rc, total, a.size);
    return false;
  }
  return true;
}

// Downloads in this process, averaged; prints "RESULT bytes seconds cpu
// peak". Only the downloads are timed, not the process start or Winsock's.
int RunOne(DownloadArgs a) {
  net::CTlsReuse reuse;
  a.reuse = &reuse;
  // Ours receives into the block of its own loop; WinINet reads into this.
  std::unique_ptr<char[]> buf(a.client->kind == Kind::WinInet ? new char[a.client->readSize] : nullptr);
  WSADATA wsa;
  if (a.client->kind == Kind::Ours && WSAStartup(MAKEWORD(1, 1), &wsa) != 0) return 1;
  double seconds = 0, cpu = 0;
  bool ok = true;
  for (int i = 0; i < a.repeat && ok; ++i) ok = DownloadOnce(a, buf.get(), &seconds, &cpu);
  seconds /= a.repeat;
  cpu /= a.repeat;
  if (a.client->kind == Kind::Ours) WSACleanup();
  if (!ok) return 1;
  printf("RESULT %llu %.6f %.6f %llu\n", a.size, seconds, cpu,
         static_cast<unsigned long long>(PeakWorkingSet()));
  return 0;
}

struct Figures {
  bool ok = false;
  double mbps = 0, cpu = 0;
  double peakMiB = 0;
  double CpuMsPerMB(unsigned long long size) const {
    return size ? cpu * 1000.0 / (static_cast<double>(size) / 1e6) : 0;
  }
};

// One child process running `repeat` downloads.
Figures Spawn(const char* self, const Scheme& scheme, const Client& client, const char* host,
              unsigned port, unsigned long long size, int repeat, const char* folder) {
  Figures f;
  std::string file = std::string(folder) + "\\bench-" + client.name + ".bin";
  std::string cmd = std::string("\"") + self + "\" --one " + scheme.name + " " + client.name + " " +
                    host + " " + std::to_string(port) + " " + std::to_string(size) + " " +
                    std::to_string(repeat) + " \"" + file + "\"";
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

// How one row's figures are made: the downloads of one child process, and
// how many children one run averages over.
struct Layout {
  int perProcess;
  int processes;
};

// The rows of one size: every client with a layout, and a name to print.
struct Row {
  std::string name;
  const Client* client;
  Layout layout;
};

// One run of a row: the mean over its child processes (the time of each is
// its own downloads only).
Figures RunRow(const char* self, const Scheme& scheme, const Row& row, const char* host,
               unsigned port, unsigned long long size, const char* folder) {
  Figures sum;
  double seconds = 0;
  for (int p = 0; p < row.layout.processes; ++p) {
    Figures f = Spawn(self, scheme, *row.client, host, port, size, row.layout.perProcess, folder);
    if (!f.ok) return Figures();
    seconds += static_cast<double>(size) / 1e6 / f.mbps;
    sum.cpu += f.cpu;
    if (f.peakMiB > sum.peakMiB) sum.peakMiB = f.peakMiB;
  }
  sum.ok = true;
  sum.mbps = static_cast<double>(size) / 1e6 / (seconds / row.layout.processes);
  sum.cpu /= row.layout.processes;
  return sum;
}

// Runs every row several times, taking turns, and keeps the medians of
// throughput and CPU time and the largest peak of each.
void Medians(const char* self, const Scheme& scheme, const std::vector<Row>& rows,
             const char* host, unsigned port, unsigned long long size, const char* folder,
             int runs, std::vector<Figures>* out) {
  out->assign(rows.size(), Figures());
  std::vector<std::vector<double>> mbps(rows.size()), cpu(rows.size());
  for (int i = 0; i < runs; ++i) {
    for (size_t k = 0; k < rows.size(); ++k) {
      Figures f = RunRow(self, scheme, rows[k], host, port, size, folder);
      if (!f.ok) {
        out->assign(rows.size(), Figures());
        return;
      }
      if (getenv("NI_BENCH_VERBOSE"))
        fprintf(stderr, "  %s %s %llu: %.1f MB/s, %.3f s CPU, %.1f MiB\n", scheme.name,
                rows[k].name.c_str(), size, f.mbps, f.cpu, f.peakMiB);
      mbps[k].push_back(f.mbps);
      cpu[k].push_back(f.cpu);
      if (f.peakMiB > (*out)[k].peakMiB) (*out)[k].peakMiB = f.peakMiB;
    }
  }
  for (size_t k = 0; k < rows.size(); ++k) {
    std::sort(mbps[k].begin(), mbps[k].end());
    std::sort(cpu[k].begin(), cpu[k].end());
    (*out)[k].ok = true;
    (*out)[k].mbps = mbps[k][runs / 2];
    (*out)[k].cpu = cpu[k][runs / 2];
  }
}

// The ceiling run.sh measured natively: "size=MBps/cpu/peakMiB".
bool FindCeiling(int argc, char** argv, unsigned long long size, Figures* f) {
  for (int i = 0; i < argc; ++i) {
    unsigned long long s = 0;
    double mbps = 0, cpu = 0, peak = 0;
    if (sscanf(argv[i], "%llu=%lf/%lf/%lf", &s, &mbps, &cpu, &peak) == 4 && s == size) {
      f->ok = true;
      f->mbps = mbps;
      f->cpu = cpu;
      f->peakMiB = peak;
      return true;
    }
  }
  return false;
}

// The machine is shared: its load beside the figures says how far to trust
// them (Wine maps the Unix root to Z:).
void PrintLoad(const char* when) {
  char text[128] = "unknown";
  if (FILE* f = fopen("Z:\\proc\\loadavg", "r")) {
    if (!fgets(text, sizeof(text), f)) strcpy(text, "unknown");
    fclose(f);
  }
  text[strcspn(text, "\r\n")] = 0;
  printf("load average %s: %s\n", when, text);
}

void PrintRow(const char* label, const char* client, const Figures& f, unsigned long long size) {
  printf("%-8s %-18s %9.1f %8.3f %9.3f %9.1f\n", label, client, f.mbps, f.cpu, f.CpuMsPerMB(size),
         f.peakMiB);
}

// One client against another; `sides` names both.
void PrintRatio(const char* label, const char* sides, const Figures& ours, const Figures& ref,
                unsigned long long size) {
  double cpuRef = ref.CpuMsPerMB(size);
  printf("%-8s %-18s %8.2fx %17.2fx %8.2fx   (%s)\n", label, "ratio", ours.mbps / ref.mbps,
         cpuRef > 0 ? ours.CpuMsPerMB(size) / cpuRef : 0.0,
         ref.peakMiB > 0 ? ours.peakMiB / ref.peakMiB : 0.0, sides);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 9 && strcmp(argv[1], "--one") == 0) {
    DownloadArgs a = {};
    a.scheme = FindScheme(argv[2]);
    a.client = FindClient(argv[3]);
    if (!a.scheme || !a.client) return 2;
    a.host = argv[4];
    a.port = static_cast<unsigned>(atoi(argv[5]));
    a.size = strtoull(argv[6], nullptr, 10);
    a.repeat = atoi(argv[7]);
    a.file = argv[8];
    if (a.repeat < 1) return 2;
    return RunOne(a);
  }
  const Scheme* scheme = argc >= 5 ? FindScheme(argv[1]) : nullptr;
  if (!scheme) {
    fprintf(stderr, "usage: download_bench http|https <host> <port> <folder> [size=MBps/cpu/peakMiB ...]\n");
    return 2;
  }
  const char* host = argv[2];
  unsigned port = static_cast<unsigned>(atoi(argv[3]));
  const char* folder = argv[4];
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);

  printf("%s\n", scheme->label);
  PrintLoad("before");
  printf("%-8s %-18s %9s %8s %9s %9s\n", "size", "client", "MB/s", "CPU s", "CPU ms/MB",
         "peak MiB");
  struct Size {
    unsigned long long bytes;
    const char* label;
    int runs;
  };
  // Medians of this many runs, taking turns; 1 GiB shows that the working
  // set stays flat.
  const char* runsText = getenv("NI_BENCH_RUNS");
  const int runs = runsText && atoi(runsText) > 0 ? atoi(runsText) : 7;
  const Size sizes[] = {{1ull << 20, "1 MiB", runs}, {256ull << 20, "256 MiB", runs},
                        {1ull << 30, "1 GiB", runs > 5 ? 5 : runs}};
  // NI_BENCH_MAX_MIB and NI_BENCH_MIN_MIB leave out sizes (for quick
  // comparisons).
  const char* maxText = getenv("NI_BENCH_MAX_MIB");
  const unsigned long long maxBytes = maxText ? strtoull(maxText, nullptr, 10) << 20 : ~0ull;
  const char* minText = getenv("NI_BENCH_MIN_MIB");
  const unsigned long long minBytes = minText ? strtoull(minText, nullptr, 10) << 20 : 0;
  int failures = 0;
  for (const Size& size : sizes) {
    if (size.bytes > maxBytes || size.bytes < minBytes) continue;
    // A 1 MiB download is too short to time alone, so its main rows average
    // 20 downloads in one process; WinINet keeps its connection across them
    // and ours, like the installer, connects and negotiates afresh for each.
    // The "1/proc" rows are what an installer does: one download in a fresh
    // process, 10 processes per run, both clients paying their first-use
    // costs alike; their ratio is the like-for-like one.
    const bool shortBody = size.bytes < (16ull << 20);
    std::vector<Row> rows;
    for (const Client& c : kClients) rows.push_back(Row{c.name, &c, Layout{shortBody ? 20 : 1, 1}});
    if (shortBody) {
      rows.push_back(Row{std::string(kClients[kOurs].name) + ", 1/proc", &kClients[kOurs], Layout{1, 10}});
      rows.push_back(Row{std::string(kClients[kWinInetLarge].name) + ", 1/proc",
                         &kClients[kWinInetLarge], Layout{1, 10}});
    }
    // A short warm-up of each, so none pays for first-use costs of the
    // prefix (library loading, the server's first connection).
    for (const Client& c : kClients) Spawn(self, *scheme, c, host, port, 65536, 1, folder);
    std::vector<Figures> fig;
    Medians(self, *scheme, rows, host, port, size.bytes, folder, size.runs, &fig);
    bool ok = true;
    for (const Figures& f : fig) ok = ok && f.ok;
    if (!ok) {
      printf("%-8s download failed\n", size.label);
      ++failures;
      continue;
    }
    size_t best = 1;
    for (size_t k = 1; k < kClientCount(); ++k)
      if (kClients[k].kind == Kind::WinInet && fig[k].mbps > fig[best].mbps) best = k;
    for (size_t k = 0; k < rows.size(); ++k) PrintRow(size.label, rows[k].name.c_str(), fig[k], size.bytes);
    Figures ceiling;
    bool haveCeiling = FindCeiling(argc - 5, argv + 5, size.bytes, &ceiling);
    if (haveCeiling) PrintRow(size.label, "native", ceiling, size.bytes);
    std::string against = std::string("ours / best WinINet, ") + kClients[best].name;
    if (shortBody) against += ", 20 in one process";
    PrintRatio(size.label, against.c_str(), fig[kOurs], fig[best], size.bytes);
    if (shortBody)
      PrintRatio(size.label, "ours / wininet-1m, each in a fresh process", fig[kClientCount()],
                 fig[kClientCount() + 1], size.bytes);
    if (haveCeiling) PrintRatio(size.label, "ours / native ceiling", fig[kOurs], ceiling, size.bytes);
  }
  PrintLoad("after");
  return failures ? 1 : 0;
}
