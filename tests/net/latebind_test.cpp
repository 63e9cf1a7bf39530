// The late-binding table: first-call resolution, fallbacks for missing
// libraries and exports, the alternate security library, the resolver
// emulation on the IPv4 resolver and the AlphaBlend fallback's blending,
// each checked against the real functions of Wine.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "sys/latebind.h"

namespace late = sys::late;

namespace {

// Counts entries into CountingResolver. The first test expects it to be 1 after two calls, which
// proves that the second call no longer went through the resolver.
int g_resolverRuns;
int WINAPI CountingFallback(int x) { return x + 1000; }
int WINAPI CountingResolver(int x);
// The module field has three states: NI_LATE_NOT_TRIED before any load, nullptr after a failed
// load, and otherwise a real handle. Two tests share this record: the first leaves it failed and
// the unload test frees it. In neither state does it hold a handle.
late::Library g_missing = {L"ni_no_such_library.dll", nullptr, NI_LATE_NOT_TRIED, nullptr};
// The target starts out equal to the resolver, so the first call through it lands in
// CountingResolver. It needs the forward declaration above because the resolver in turn refers to
// this entry.
late::Entry g_custom = {"Anything", &g_missing, reinterpret_cast<void*>(&CountingFallback),
                        reinterpret_cast<void*>(&CountingResolver),
                        reinterpret_cast<void*>(&CountingResolver), nullptr};
// Has the same signature as the function it stands for, since callers reach it through the same
// pointer. Resolve must have replaced the target before the call is forwarded; with the target
// still on the resolver this would recurse without end. Traced for Call(1): the counter becomes 1,
// the target becomes CountingFallback, and the result is 1 + 1000 = 1001.
int WINAPI CountingResolver(int x) {
  ++g_resolverRuns;
  late::Resolve(g_custom);
  return reinterpret_cast<int(WINAPI*)(int)>(g_custom.target)(x);
}
// Reads the target afresh on each call, so it follows the rebinding: Call(1) enters the resolver,
// Call(2) goes straight to the fallback.
int Call(int x) { return reinterpret_cast<int(WINAPI*)(int)>(g_custom.target)(x); }

// Takes the fallback directly from the table entry, so it can be tested on a system where the real
// export exists and would be bound instead. The cast from void* is unchecked: F has to match the
// signature and calling convention, which is why callers pass decltype of the table's own
// function.
template <typename F>
F FallbackOf(const char* name) {
  late::Entry* e = late::Find(name);
  EXPECT_NE(e, nullptr) << name;
  return e ? reinterpret_cast<F>(e->fallback) : nullptr;
}

// Winsock must be started before a resolver call or inet_ntoa is used, and each successful start
// needs its own cleanup, so both are done around every test.
class Winsock : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &wsa_), 0); }
  void TearDown() override { WSACleanup(); }
  WSADATA wsa_;
};

std::set<std::string> Ipv4Of(const ADDRINFOW* list) {
  std::set<std::string> out;
  for (const ADDRINFOW* a = list; a; a = a->ai_next) {
    if (a->ai_family != AF_INET) continue;
    const sockaddr_in* sin = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    // inet_ntoa returns a buffer that Winsock reuses, so its text is copied into a std::string at
    // once. The port is stored in network byte order and needs ntohs.
    out.insert(inet_ntoa(sin->sin_addr) + std::string(":") + std::to_string(ntohs(sin->sin_port)));
  }
  return out;
}

}  // namespace

// Relies on being the first user of g_custom: the counter must start at 0 and the target must
// still be the resolver.
TEST(LateBind, MissingLibraryGivesTheFallbackAndIsNotTriedAgain) {
  EXPECT_EQ(Call(1), 1001);
  EXPECT_EQ(Call(2), 1002);
  EXPECT_EQ(g_resolverRuns, 1);  // resolved once, then called directly
  EXPECT_EQ(g_custom.target, g_custom.fallback);
  EXPECT_EQ(g_missing.module, nullptr);  // tried and failed, distinct from not tried
  // A failed library stays failed: even a name that exists is not loaded now.
  g_missing.name = L"kernel32.dll";
  // Shares the failed library record but names an export that kernel32.dll really has. If Resolve
  // tried the load again under the new name, it would succeed and bind the real function, so
  // ending on the fallback shows that the failure is remembered.
  static late::Entry again = {"GetTickCount", &g_missing, reinterpret_cast<void*>(&CountingFallback),
                       nullptr, nullptr, nullptr};
  EXPECT_FALSE(late::Resolve(again));
  EXPECT_EQ(again.target, again.fallback);
}

// Here the library loads and only the export lookup fails. The two checks on the module tell this
// case from a missing library, where the module would be nullptr.
TEST(LateBind, MissingExportGivesTheFallback) {
  static late::Entry e = {"NoSuchExportAnywhere", &late::kernel32,
                   reinterpret_cast<void*>(&CountingFallback), nullptr, nullptr, nullptr};
  EXPECT_FALSE(late::Resolve(e));
  EXPECT_EQ(e.target, e.fallback);
  EXPECT_NE(late::kernel32.module, nullptr);
  EXPECT_NE(late::kernel32.module, NI_LATE_NOT_TRIED);
}

TEST(LateBind, AlternateLibraryUnderTheSameRecord) {
  // As "Security.dll" stands in when "secur32.dll" is missing.
  // Static: the exit handler frees every library that was loaded.
  static late::Library lib = {L"ni_missing_secur.dll", L"secur32.dll", NI_LATE_NOT_TRIED,
                              nullptr};
  // FreeContextBuffer is exported by secur32.dll, so resolving it can only succeed once the loader
  // has moved on from the missing first name to the alternate.
  static late::Entry e = {"FreeContextBuffer", &lib, reinterpret_cast<void*>(&CountingFallback),
                   nullptr, nullptr, nullptr};
  EXPECT_TRUE(late::Resolve(e));
  // GetModuleHandleW adds no reference, so the comparison identifies the loaded module without
  // changing its lifetime.
  EXPECT_EQ(lib.module, GetModuleHandleW(L"secur32.dll"));
  EXPECT_EQ(e.target, reinterpret_cast<void*>(GetProcAddress(lib.module, "FreeContextBuffer")));
  EXPECT_STREQ(late::secur32.name, L"secur32.dll");
  EXPECT_STREQ(late::secur32.alternate, L"Security.dll");
}

// Checks the table by lookup only. No entry is resolved here, so a later test can still find its
// entry waiting for a first call.
TEST(LateBind, TableHoldsEveryEntryInItsLibrary) {
  struct Row {
    const char* name;
    late::Library* lib;
  } rows[] = {
      {"ScriptItemize", &late::usp10}, {"ScriptBreak", &late::usp10},
      {"AcquireCredentialsHandleW", &late::secur32}, {"AcquireCredentialsHandleA", &late::secur32},
      {"InitializeSecurityContextW", &late::secur32}, {"InitializeSecurityContextA", &late::secur32},
      {"AcceptSecurityContext", &late::secur32}, {"ApplyControlToken", &late::secur32},
      {"QueryContextAttributesW", &late::secur32}, {"EncryptMessage", &late::secur32},
      {"DecryptMessage", &late::secur32}, {"DeleteSecurityContext", &late::secur32},
      {"FreeCredentialsHandle", &late::secur32}, {"FreeContextBuffer", &late::secur32},
      {"EnumerateSecurityPackagesW", &late::secur32},
      {"CertDuplicateCertificateContext", &late::crypt32},
      {"CertFreeCertificateContext", &late::crypt32}, {"CertGetCertificateChain", &late::crypt32},
      {"CertVerifyCertificateChainPolicy", &late::crypt32}, {"CertFreeCertificateChain", &late::crypt32},
      {"CertCreateCertificateChainEngine", &late::crypt32},
      {"CertFreeCertificateChainEngine", &late::crypt32}, {"CertOpenStore", &late::crypt32},
      {"CertCloseStore", &late::crypt32}, {"FDICreate", &late::cabinet},
      {"FDICopy", &late::cabinet}, {"FDIDestroy", &late::cabinet},
      {"MsiOpenDatabaseW", &late::msi}, {"MsiDatabaseOpenViewW", &late::msi},
      {"MsiViewExecute", &late::msi}, {"MsiViewFetch", &late::msi},
      {"MsiViewClose", &late::msi}, {"MsiRecordReadStream", &late::msi},
      {"MsiCloseHandle", &late::msi}, {"MsiSetInternalUI", &late::msi},
      {"MsiSetExternalUIW", &late::msi}, {"MsiInstallProductW", &late::msi},
      {"AccessibleObjectFromWindow", &late::oleacc}, {"SHGetPathFromIDListW", &late::shell32},
      {"SHBrowseForFolderW", &late::shell32}, {"SHGetFileInfoW", &late::shell32},
      {"getaddrinfo", &late::ws2_32}, {"freeaddrinfo", &late::ws2_32},
      {"getnameinfo", &late::ws2_32}, {"GetAddrInfoW", &late::ws2_32},
      {"FreeAddrInfoW", &late::ws2_32}, {"IsWow64Process", &late::kernel32},
      {"GetDiskFreeSpaceExW", &late::kernel32}, {"TrackMouseEvent", &late::user32},
      {"AlphaBlend", &late::msimg32},
      // the package signature check
      {"StgOpenStorage", &late::ole32}, {"CoTaskMemFree", &late::ole32},
      {"CryptMsgOpenToDecode", &late::crypt32}, {"CryptMsgUpdate", &late::crypt32},
      {"CryptMsgGetParam", &late::crypt32}, {"CryptMsgControl", &late::crypt32},
      {"CryptMsgClose", &late::crypt32},
      {"CertGetSubjectCertificateFromStore", &late::crypt32},
      {"CertFindCertificateInStore", &late::crypt32}, {"CertGetNameStringW", &late::crypt32},
      {"CertGetEnhancedKeyUsage", &late::crypt32},
      {"WinVerifyTrust", &late::wintrust}};
  for (const Row& r : rows) {
    late::Entry* e = late::Find(r.name);
    // Stops the test at the first unknown name, because the entry is dereferenced in the next
    // lines.
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_EQ(e->lib, r.lib) << r.name;
    EXPECT_NE(e->fallback, nullptr) << r.name;
    // Every export exists in Wine's library of that name.
    HMODULE m = LoadLibraryW(r.lib->name);
    // Loads the library by its primary name, apart from the table's own loading. The FreeLibrary
    // below gives back just this reference, so the record's module is not affected.
    ASSERT_NE(m, nullptr) << r.name;
    EXPECT_NE(GetProcAddress(m, r.name), nullptr) << r.name;
    FreeLibrary(m);
  }
  EXPECT_EQ(late::Find("NotInTheTable"), nullptr);
}

namespace {

// Times `entry` appears in its library's bound list, walking at most `limit`
// links so that a list that loops back on itself shows as more than one.
int TimesBound(const late::Entry& entry, int limit = 1000) {
  int n = 0;
  // Example: an entry whose nextBound points to itself would be counted 1000 times instead of
  // hanging the test. The null check comes first, so a normal list ends at its last entry without
  // using up the limit.
  for (late::Entry* e = entry.lib->bound; e && limit-- > 0; e = e->nextBound)
    if (e == &entry) ++n;
  return n;
}

}  // namespace

// Linking an entry that is already at the head of the list would make its nextBound point to
// itself. A repeated Resolve must therefore keep the target and leave the list alone.
TEST(LateBind, SecondResolveKeepsTheBindingAndLinksOnce) {
  static late::Entry e = {"GetCurrentProcessId", &late::kernel32,
                          reinterpret_cast<void*>(&CountingFallback), nullptr, nullptr, nullptr};
  ASSERT_TRUE(late::Resolve(e));
  void* first = e.target;
  EXPECT_TRUE(late::Resolve(e));
  EXPECT_EQ(e.target, first);
  EXPECT_EQ(TimesBound(e), 1);
  // An entry whose export is missing stays on its fallback, unlinked.
  static late::Entry missing = {"NoSuchExportEither", &late::kernel32,
                                reinterpret_cast<void*>(&CountingFallback), nullptr, nullptr, nullptr};
  EXPECT_FALSE(late::Resolve(missing));
  EXPECT_FALSE(late::Resolve(missing));
  EXPECT_EQ(missing.target, missing.fallback);
  EXPECT_EQ(TimesBound(missing), 0);
  // The process then ends normally: the exit handler walks a list without a loop.
}

TEST(LateBind, FreedLibraryIsUnloadedAndLoadedAgainOnTheNextCall) {
  // A system library nothing else in this test loads.
  static late::Library lib = {L"mspatcha.dll", nullptr, NI_LATE_NOT_TRIED, nullptr};
  static late::Entry e = {"ApplyPatchToFileW", &lib, reinterpret_cast<void*>(&CountingFallback),
                          nullptr, nullptr, nullptr};
  // Precondition for the whole test: if something else held this DLL, it would stay loaded after
  // Free and the unload check could not succeed.
  ASSERT_EQ(GetModuleHandleW(L"mspatcha.dll"), nullptr);
  ASSERT_TRUE(late::Resolve(e));
  void* first = e.target;
  EXPECT_NE(GetModuleHandleW(L"mspatcha.dll"), nullptr);
  // Free has to undo everything that binding did: unload the module, set the record back to not
  // tried, return each bound target to its resolver and unlink the entry. A target left behind
  // would point into unloaded code.
  late::Free(lib);
  EXPECT_EQ(GetModuleHandleW(L"mspatcha.dll"), nullptr);
  EXPECT_EQ(lib.module, NI_LATE_NOT_TRIED);
  // This entry was given no resolver, so both sides are null after Free. That is why the test
  // calls Resolve again instead of calling through the target.
  EXPECT_EQ(e.target, e.resolver);
  EXPECT_EQ(TimesBound(e), 0);
  // Freeing again, or a record that never loaded, changes nothing.
  late::Free(lib);
  late::Free(g_missing);
  EXPECT_EQ(lib.module, NI_LATE_NOT_TRIED);
  // The next call loads it again and binds the same export once.
  ASSERT_TRUE(late::Resolve(e));
  EXPECT_NE(GetModuleHandleW(L"mspatcha.dll"), nullptr);
  // Compares with the export's current address, not with the pointer saved before Free, because a
  // DLL loaded again may land at another address.
  EXPECT_EQ(e.target, reinterpret_cast<void*>(
                          GetProcAddress(GetModuleHandleW(L"mspatcha.dll"), "ApplyPatchToFileW")));
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(TimesBound(e), 1);
}

// Both racers must see success, and each entry must end up bound to the real function and linked
// exactly once, whichever thread got there first.
TEST(LateBind, TwoThreadsMakingTheFirstCallTogether) {
  // Many fresh entries, each raced by two threads released at the same moment.
  constexpr int kEntries = 64;
  // Static because kernel32's bound list keeps pointers to these entries after the test returns,
  // until the exit handler walks it.
  static late::Entry entries[kEntries];
  for (auto& e : entries) {
    e.name = "GetTickCount";
    e.lib = &late::kernel32;
    e.fallback = reinterpret_cast<void*>(&CountingFallback);
    e.resolver = nullptr;
    e.target = nullptr;
    e.nextBound = nullptr;
  }
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::atomic<int> found{0};
  // Each thread reports that it is running and then spins on the flag. Both walk the array in the
  // same order, so they meet at the same entries and keep contending.
  auto racer = [&] {
    ready.fetch_add(1);
    while (!go.load()) {
    }
    for (auto& e : entries)
      if (late::Resolve(e)) found.fetch_add(1);
  };
  std::thread a(racer), b(racer);
  // Without this wait one thread could finish all the entries before the other had started, and
  // nothing would be raced.
  while (ready.load() < 2) {
  }
  go.store(true);
  a.join();
  b.join();
  // The thread that loses a race must also get true, so the total is 2 * 64 = 128 and not 64.
  EXPECT_EQ(found.load(), 2 * kEntries);
  void* real = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount"));
  // Read only after both joins, so plain access to the entries is free of races.
  for (auto& e : entries) {
    EXPECT_EQ(e.target, real);
    EXPECT_EQ(TimesBound(e), 1);
  }
}

TEST(LateBind, LibrariesComeFromTheSystemFolder) {
  wchar_t system[MAX_PATH];
  // The returned length excludes the terminator, so n is also the index in a module path where the
  // separator after the folder must stand.
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(n, 0u);
  for (late::Library* lib : {&late::crypt32, &late::secur32, &late::usp10}) {
    HMODULE m = late::Load(*lib);
    ASSERT_NE(m, nullptr) << lib->name;
    wchar_t path[MAX_PATH];
    // A path longer than n guarantees that path[n] below is a character of the path itself.
    ASSERT_GT(GetModuleFileNameW(m, path, MAX_PATH), n);
    EXPECT_EQ(_wcsnicmp(path, system, n), 0) << lib->name;
    // The prefix comparison alone would also accept a sibling folder whose name merely begins the
    // same way, such as "system32x". Requiring the backslash rules that out.
    EXPECT_EQ(path[n], L'\\') << lib->name;
  }
}

TEST(LateBind, RealFunctionBoundOnFirstCallOnly) {
  late::Entry* e = late::Find("IsWow64Process");
  ASSERT_NE(e, nullptr);
  // Holds only while nothing in this process has called IsWow64Process through the table, so a new
  // test that does so must not run before this one.
  EXPECT_EQ(e->target, e->resolver);
  // The start values differ from each other and from TRUE and FALSE. If either call left its
  // output untouched, the comparison below would fail.
  BOOL viaTable = 2, direct = 3;
  ASSERT_TRUE(late::IsWow64Process(GetCurrentProcess(), &viaTable));
  void* bound = e->target;
  EXPECT_EQ(bound, reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"),
                                                          "IsWow64Process")));
  ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &direct));
  EXPECT_EQ(viaTable, direct);
  late::IsWow64Process(GetCurrentProcess(), &viaTable);
  EXPECT_EQ(e->target, bound);
#ifdef _WIN64
  // A 64-bit process never runs under WOW64.
  EXPECT_FALSE(viaTable);
#endif
}

// Each fallback must report failure in the convention of the function it replaces: S_FALSE for the
// script calls, an unsupported status for the security calls, null, zero or FALSE for others.
// Callers can then handle a missing library like an ordinary failure. Many arguments here are
// null, so a fallback must not dereference them unchecked.
TEST(LateBind, FallbackResults) {
  // The number is written out so that the constant from the header is checked as well.
  const HRESULT unsupported = static_cast<HRESULT>(0x80090302);
  EXPECT_EQ(SEC_E_UNSUPPORTED_FUNCTION, unsupported);
  SCRIPT_ITEM items[4];
  int n = 0;
  EXPECT_EQ(FallbackOf<decltype(&late::ScriptItemize)>("ScriptItemize")(L"a", 1, 4, nullptr,
                                                                          nullptr, items, &n),
            S_FALSE);
  EXPECT_EQ(FallbackOf<decltype(&late::ScriptBreak)>("ScriptBreak")(L"a", 1, nullptr, nullptr),
            S_FALSE);
  CredHandle cred = {};
  CtxtHandle ctx = {};
  EXPECT_EQ(FallbackOf<decltype(&late::AcquireCredentialsHandleW)>("AcquireCredentialsHandleW")(
                nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, &cred, nullptr),
            unsupported);
  EXPECT_EQ(FallbackOf<decltype(&late::AcquireCredentialsHandleA)>("AcquireCredentialsHandleA")(
                nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, &cred, nullptr),
            unsupported);
  EXPECT_EQ(FallbackOf<decltype(&late::InitializeSecurityContextW)>("InitializeSecurityContextW")(
                &cred, nullptr, nullptr, 0, 0, 0, nullptr, 0, &ctx, nullptr, nullptr, nullptr),
            unsupported);
  EXPECT_EQ(FallbackOf<decltype(&late::InitializeSecurityContextA)>("InitializeSecurityContextA")(
                &cred, nullptr, nullptr, 0, 0, 0, nullptr, 0, &ctx, nullptr, nullptr, nullptr),
            unsupported);
  EXPECT_EQ(FallbackOf<decltype(&late::AcceptSecurityContext)>("AcceptSecurityContext")(
                &cred, nullptr, nullptr, 0, 0, &ctx, nullptr, nullptr, nullptr),
            unsupported);
  EXPECT_EQ(FallbackOf<decltype(&late::ApplyControlToken)>("ApplyControlToken")(&ctx, nullptr),
            unsupported);
  EXPECT_EQ(FallbackOf<decltype(&late::QueryContextAttributesW)>("QueryContextAttributesW")(
                &ctx, 0, nullptr),
            unsupported);
  EXPECT_EQ(FallbackOf<decltype(&late::EncryptMessage)>("EncryptMessage")(&ctx, 0, nullptr, 0),
            unsupported);
  EXPECT_EQ(FallbackOf<decltype(&late::DecryptMessage)>("DecryptMessage")(&ctx, nullptr, 0,
                                                                            nullptr),
            unsupported);
  EXPECT_EQ(FallbackOf<decltype(&late::DeleteSecurityContext)>("DeleteSecurityContext")(&ctx),
            unsupported);
  EXPECT_EQ(FallbackOf<decltype(&late::FreeCredentialsHandle)>("FreeCredentialsHandle")(&cred),
            unsupported);
  EXPECT_EQ(FallbackOf<decltype(&late::FreeContextBuffer)>("FreeContextBuffer")(nullptr),
            unsupported);
  unsigned long count = 0;
  PSecPkgInfoW pk = nullptr;
  EXPECT_EQ(FallbackOf<decltype(&late::EnumerateSecurityPackagesW)>("EnumerateSecurityPackagesW")(
                &count, &pk),
            unsupported);
  EXPECT_EQ(FallbackOf<decltype(&late::CertDuplicateCertificateContext)>(
                "CertDuplicateCertificateContext")(nullptr),
            nullptr);
  EXPECT_FALSE(FallbackOf<decltype(&late::CertFreeCertificateContext)>(
      "CertFreeCertificateContext")(nullptr));
  EXPECT_EQ(FallbackOf<decltype(&late::FDICreate)>("FDICreate")(nullptr, nullptr, nullptr, nullptr,
                                                                nullptr, nullptr, nullptr, 0,
                                                                nullptr),
            nullptr);
  EXPECT_FALSE(FallbackOf<decltype(&late::FDICopy)>("FDICopy")(nullptr, nullptr, nullptr, 0,
                                                               nullptr, nullptr, nullptr));
  EXPECT_FALSE(FallbackOf<decltype(&late::FDIDestroy)>("FDIDestroy")(nullptr));
  void* obj = nullptr;
  EXPECT_EQ(FallbackOf<decltype(&late::AccessibleObjectFromWindow)>("AccessibleObjectFromWindow")(
                nullptr, 0, IID_IUnknown, &obj),
            E_NOINTERFACE);
  wchar_t path[MAX_PATH];
  EXPECT_FALSE(FallbackOf<decltype(&late::SHGetPathFromIDListW)>("SHGetPathFromIDListW")(nullptr,
                                                                                         path));
  EXPECT_EQ(FallbackOf<decltype(&late::SHBrowseForFolderW)>("SHBrowseForFolderW")(nullptr),
            nullptr);
  EXPECT_EQ(FallbackOf<decltype(&late::SHGetFileInfoW)>("SHGetFileInfoW")(L"x", 0, nullptr, 0, 0),
            0u);
  BOOL wow = TRUE;
  EXPECT_FALSE(FallbackOf<decltype(&late::IsWow64Process)>("IsWow64Process")(GetCurrentProcess(),
                                                                              &wow));
  ULARGE_INTEGER a, b, c;
  EXPECT_FALSE(FallbackOf<decltype(&late::GetDiskFreeSpaceExW)>("GetDiskFreeSpaceExW")(L"C:\\",
                                                                                        &a, &b, &c));
  TRACKMOUSEEVENT tme = {};
  EXPECT_FALSE(FallbackOf<decltype(&late::TrackMouseEvent)>("TrackMouseEvent")(&tme));
}

// ------------------------------------------------------------ resolver

TEST_F(Winsock, ResolverEmulationMatchesTheSystemResolver) {
  ADDRINFOW hints = {};
  hints.ai_family = AF_UNSPEC;
  // Fixing the socket type keeps the system resolver from returning the same address once for each
  // type.
  hints.ai_socktype = SOCK_STREAM;
  // One numeric address and one name, so both the direct conversion and the lookup are covered.
  for (const wchar_t* host : {L"127.0.0.5", L"localhost"}) {
    PADDRINFOW mine = nullptr, real = nullptr;
    ASSERT_EQ(late::fallback::GetAddrInfoW(host, L"8080", &hints, &mine), 0);
    ASSERT_EQ(::GetAddrInfoW(host, L"8080", &hints, &real), 0);
    // Only IPv4 is compared: for "localhost" the system may also list ::1. The next check keeps
    // two empty sets from passing as a match.
    EXPECT_EQ(Ipv4Of(mine), Ipv4Of(real));
    EXPECT_FALSE(Ipv4Of(mine).empty());
    // Callers hand these fields straight to socket and connect, so each node must be filled in
    // completely, not just its address.
    for (PADDRINFOW a = mine; a; a = a->ai_next) {
      EXPECT_EQ(a->ai_socktype, SOCK_STREAM);
      EXPECT_EQ(a->ai_protocol, IPPROTO_TCP);
      EXPECT_EQ(a->ai_addrlen, sizeof(sockaddr_in));
    }
    // Each list goes back to the implementation that allocated it; the two may use different
    // allocators.
    late::fallback::FreeAddrInfoW(mine);
    ::FreeAddrInfoW(real);
  }
  PADDRINFOW none = nullptr;
  EXPECT_NE(late::fallback::GetAddrInfoW(L"no-such-host.invalid", L"80", &hints, &none), 0);
  // A failed lookup must leave no list behind, as the caller has nothing it could free.
  EXPECT_EQ(none, nullptr);
  // Ports are 16 bits wide, so 99999 exceeds the limit of 65535 and must be refused, not cut down
  // to another port.
  EXPECT_NE(late::fallback::GetAddrInfoW(L"127.0.0.1", L"99999", &hints, &none), 0);

  // Numeric IPv6 through the string converter.
  PADDRINFOW v6 = nullptr;
  // Failure is accepted here, since the conversion may be unavailable. Only a reported success is
  // held to the right family and port.
  if (late::fallback::GetAddrInfoW(L"::1", L"81", &hints, &v6) == 0) {
    ASSERT_NE(v6, nullptr);
    EXPECT_EQ(v6->ai_family, AF_INET6);
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in6*>(v6->ai_addr)->sin6_port), 81);
    late::fallback::FreeAddrInfoW(v6);
  }

  ADDRINFOA ha = {};
  ha.ai_socktype = SOCK_STREAM;
  ADDRINFOA* la = nullptr;
  // Gives the service by name, so the emulation has to look up "http" and arrive at port 80.
  ASSERT_EQ(late::fallback::getaddrinfo("127.0.0.9", "http", &ha, &la), 0);
  ASSERT_NE(la, nullptr);
  sockaddr_in* sin = reinterpret_cast<sockaddr_in*>(la->ai_addr);
  EXPECT_STREQ(inet_ntoa(sin->sin_addr), "127.0.0.9");
  EXPECT_EQ(ntohs(sin->sin_port), 80);
  char host[64], serv[16];
  // The way back from address to text. The numeric flags keep the answer independent of name
  // lookups: without them the port could come back as "http" instead of "80".
  EXPECT_EQ(late::fallback::getnameinfo(la->ai_addr, static_cast<socklen_t>(la->ai_addrlen), host,
                                        sizeof(host), serv, sizeof(serv),
                                        NI_NUMERICHOST | NI_NUMERICSERV),
            0);
  EXPECT_STREQ(host, "127.0.0.9");
  EXPECT_STREQ(serv, "80");
  late::fallback::freeaddrinfo(la);
}

// A list must be released by the implementation that allocated it. If one function of the pair
// were real and the other a fallback, FreeAddrInfoW would receive memory it did not allocate.
TEST_F(Winsock, ResolverPairIsBoundTogether) {
  ADDRINFOW hints = {};
  hints.ai_socktype = SOCK_STREAM;
  PADDRINFOW list = nullptr;
  // Only GetAddrInfoW has been called when the targets are checked, yet FreeAddrInfoW must have
  // left its resolver too.
  ASSERT_EQ(late::GetAddrInfoW(L"127.0.0.7", L"80", &hints, &list), 0);
  late::Entry* get = late::Find("GetAddrInfoW");
  late::Entry* fr = late::Find("FreeAddrInfoW");
  EXPECT_NE(get->target, get->resolver);
  EXPECT_NE(fr->target, fr->resolver);
  // Compares two truth values: both functions on their fallbacks passes, both on the real exports
  // passes, and a mixture fails.
  EXPECT_EQ(get->target == get->fallback, fr->target == fr->fallback);
  EXPECT_EQ(Ipv4Of(list), std::set<std::string>{"127.0.0.7:80"});
  late::FreeAddrInfoW(list);
}

// ------------------------------------------------------------ AlphaBlend

namespace {

// Owns a 32-bit DIB section whose pixels can be read and written through bits. That memory belongs
// to the bitmap and is gone once the destructor deletes it. At four bytes a pixel the rows have no
// padding, so pixel (x, y) in memory order is bits[y * w + x].
struct Dib {
  HBITMAP bmp = nullptr;
  DWORD* bits = nullptr;
  Dib(int w, int h, bool topDown) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the first row in memory the top one; a positive height stores the
    // bottom row first.
    bi.bmiHeader.biHeight = topDown ? -h : h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<DWORD*>(p);
  }
  ~Dib() { DeleteObject(bmp); }
};

// AC_SRC_ALPHA expects colour channels already multiplied by alpha. Example: a = 50, r = 200, g =
// 40, b = 0 gives 200 * 50 / 255 = 39 and 40 * 50 / 255 = 7, so the pixel is 0x32270700.
DWORD Premultiplied(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
}

// Blends with fn into a fresh copy of the destination; returns its pixels.
template <typename Fn>
std::vector<DWORD> Blend(Fn fn, bool srcTopDown, BOOL* result, BLENDFUNCTION bf, int wDst = 6) {
  // The blended area is 6 by 5, but the source is 8 by 7 and the destination 10 by 9, with the
  // area set in from the edges. An offset error or a write outside the area therefore shows up in
  // the returned pixels. A wDst other than 6 asks for stretching.
  const int W = 6, H = 5;
  HDC screen = GetDC(nullptr);
  HDC sdc = CreateCompatibleDC(screen);
  HDC ddc = CreateCompatibleDC(screen);
  Dib src(W + 2, H + 2, srcTopDown), dst(W + 4, H + 4, true);
  for (int y = 0; y < H + 2; ++y)
    for (int x = 0; x < W + 2; ++x) {
      // Varies alpha across the bitmap, starting at 0 in the top left corner, so transparent,
      // partial and nearly opaque pixels are all blended.
      unsigned a = (x * 50 + y * 30) % 256;
      // Row index as seen on screen, whatever the DIB's orientation.
      int row = srcTopDown ? y : (H + 2 - 1 - y);
      src.bits[row * (W + 2) + x] = Premultiplied(a, 200, (x * 40) % 256, (y * 60) % 256);
    }
  // Gives each of the 90 pixels its own value. The index only raises the blue byte, from 0x90 =
  // 144 to at most 144 + 89 = 233, so it never carries into green.
  for (int i = 0; i < (W + 4) * (H + 4); ++i) dst.bits[i] = 0x00306090u + static_cast<DWORD>(i);
  HGDIOBJ os = SelectObject(sdc, src.bmp);
  HGDIOBJ od = SelectObject(ddc, dst.bmp);
  *result = fn(ddc, 2, 1, wDst, H, sdc, 1, 1, W, H, bf);
  // GDI may batch its drawing; the flush makes sure it is finished before the pixels are read
  // directly from memory.
  GdiFlush();
  std::vector<DWORD> out(dst.bits, dst.bits + (W + 4) * (H + 4));
  // The bitmaps must be out of their device contexts before the Dib destructors run at the end of
  // the function, because GDI does not delete a bitmap that is still selected.
  SelectObject(sdc, os);
  SelectObject(ddc, od);
  DeleteDC(sdc);
  DeleteDC(ddc);
  ReleaseDC(nullptr, screen);
  return out;
}

}  // namespace

TEST(AlphaBlendFallback, BlendsLikeTheSystem) {
  BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Covers both row orders of the source, since a fallback that reads the bits directly has to
  // find the right row in each.
  for (bool topDown : {true, false}) {
    BOOL ok1 = FALSE, ok2 = FALSE;
    std::vector<DWORD> real = Blend(::AlphaBlend, topDown, &ok1, bf);
    std::vector<DWORD> mine = Blend(late::fallback::AlphaBlend, topDown, &ok2, bf);
    ASSERT_TRUE(ok1);
    ASSERT_TRUE(ok2);
    ASSERT_EQ(real.size(), mine.size());
    int changed = 0;
    for (size_t i = 0; i < real.size(); ++i) {
      // Compares blue, green and red only; the top byte is left out. The tolerance of 1 allows for
      // different rounding in the two implementations.
      for (int c = 0; c < 3; ++c) {
        int a = (real[i] >> (8 * c)) & 0xFF, b = (mine[i] >> (8 * c)) & 0xFF;
        EXPECT_LE(abs(a - b), 1) << "pixel " << i << " channel " << c << " topDown " << topDown
                                 << std::hex << " real " << real[i] << " mine " << mine[i];
      }
      // The constant plus i is the value Blend filled in beforehand, so this counts the pixels
      // whose colour has changed.
      if ((mine[i] & 0xFFFFFF) != ((0x00306090u + i) & 0xFFFFFF)) ++changed;
    }
    // The area has 30 pixels, so more than half must differ. Without this, two functions that
    // reported success and drew nothing would pass the comparison.
    EXPECT_GT(changed, 15);  // it really drew
  }
  // The table's entry reaches the real function.
  BOOL ok = FALSE;
  Blend(late::AlphaBlend, true, &ok, bf);
  EXPECT_TRUE(ok);
}

// The fallback handles per-pixel alpha at full constant alpha, without stretching, from a 32-bit
// DIB section. Anything else must return FALSE so that the caller knows nothing was blended.
TEST(AlphaBlendFallback, DrawsOnlyTheSupportedCase) {
  BOOL ok = TRUE;
  BLENDFUNCTION constant = {AC_SRC_OVER, 0, 128, 0};
  Blend(late::fallback::AlphaBlend, true, &ok, constant);
  EXPECT_FALSE(ok);
  // Differs from the accepted case only in the flags field, which must be 0.
  BLENDFUNCTION flags = {AC_SRC_OVER, 1, 255, AC_SRC_ALPHA};
  Blend(late::fallback::AlphaBlend, true, &ok, flags);
  EXPECT_FALSE(ok);
  BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Asks for a destination 4 wide from a source 6 wide.
  Blend(late::fallback::AlphaBlend, true, &ok, bf, 4);  // stretching
  EXPECT_FALSE(ok);

  // A source that is not a 32-bit DIB section.
  HDC screen = GetDC(nullptr);
  HDC sdc = CreateCompatibleDC(screen);
  HDC ddc = CreateCompatibleDC(screen);
  // A compatible bitmap is device-dependent and exposes no pixel memory, so there are no bits for
  // the fallback to read.
  HBITMAP ddb = CreateCompatibleBitmap(screen, 8, 8);
  Dib dst(8, 8, true);
  HGDIOBJ os = SelectObject(sdc, ddb);
  HGDIOBJ od = SelectObject(ddc, dst.bmp);
  EXPECT_FALSE(late::fallback::AlphaBlend(ddc, 0, 0, 4, 4, sdc, 0, 0, 4, 4, bf));
  // A source rectangle beyond the bitmap.
  Dib small(4, 4, true);
  SelectObject(sdc, small.bmp);
  // Starting at (2, 2) with a size of 4, the rectangle reaches to 6 in a bitmap only 4 wide and
  // high; reading it would run past the pixel memory.
  EXPECT_FALSE(late::fallback::AlphaBlend(ddc, 0, 0, 4, 4, sdc, 2, 2, 4, 4, bf));
  // Puts the original bitmaps back first, so that ddb can be deleted here and the two Dib objects
  // can delete theirs on return.
  SelectObject(sdc, os);
  SelectObject(ddc, od);
  DeleteObject(ddb);
  DeleteDC(sdc);
  DeleteDC(ddc);
  ReleaseDC(nullptr, screen);
}
