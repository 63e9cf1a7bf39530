#include "engine/cabinet.h"

#include <fcntl.h>

#include <cstdlib>
#include <cwchar>
#include <new>

#include "sys/handle.h"
#include "sys/latebind.h"

namespace engine {

namespace {

// ---- names ----

bool IsDeviceName(const wchar_t* name) {
  // The part before the first dot, trailing spaces dropped: "con .txt" and
  // "NUL.rtf" open devices, not files in the folder.
  size_t base = wcscspn(name, L".");
  while (base > 0 && name[base - 1] == L' ') --base;
  static const wchar_t* const kPlain[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$",
                                          L"CONOUT$"};
  for (const wchar_t* d : kPlain)
    if (wcslen(d) == base && _wcsnicmp(name, d, base) == 0) return true;
  if (base == 4 && (_wcsnicmp(name, L"COM", 3) == 0 || _wcsnicmp(name, L"LPT", 3) == 0))
    return name[3] >= L'0' && name[3] <= L'9';
  return false;
}

// UTF-8 keeps every character of a wide path through the library's narrow
// interface (the ANSI code page would lose those outside it); our own open
// callback decodes it again.
std::string ToUtf8(const std::wstring& text) {
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::wstring Decode(const char* text, UINT codePage) {
  if (!text) return std::wstring();
  int n = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, &out[0], n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

void AppendName(CBuffer& list, const std::wstring& name) {
  list.Append(name.c_str(), (name.size() + 1) * sizeof(wchar_t));
}

void CloseList(CBuffer& list) {
  const wchar_t empty = 0;
  list.Append(&empty, sizeof(empty));
}

// ---- the library's file callbacks ----
//
// The library sees our file handles as INT_PTR values; each is a CabFile.
// Files the library opens itself (the cabinet) belong to it until its close
// callback; the destination files belong to the expansion, which closes them
// when the library reports them complete (or when it ends early).
struct CabFile {
  sys::FileHandle file;
  bool ownedByLibrary;
};

CabFile* FromHandle(INT_PTR hf) { return reinterpret_cast<CabFile*>(hf); }

FNALLOC(CabAlloc) { return malloc(cb); }
FNFREE(CabFree) { free(pv); }

FNOPEN(CabOpen) {
  std::wstring path = Decode(pszFile, CP_UTF8);
  if (path.empty()) return -1;
  DWORD access = (oflag & _O_RDWR) ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  DWORD creation = !(oflag & _O_CREAT)                      ? OPEN_EXISTING
                   : ((oflag & _O_TRUNC) ? CREATE_ALWAYS : OPEN_ALWAYS);
  sys::FileHandle file(::CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, creation,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return -1;
  CabFile* f = new (std::nothrow) CabFile{std::move(file), true};
  return f ? reinterpret_cast<INT_PTR>(f) : -1;
}

FNREAD(CabRead) {
  DWORD done = 0;
  if (!::ReadFile(FromHandle(hf)->file.Get(), pv, cb, &done, nullptr)) return static_cast<UINT>(-1);
  return done;
}

FNWRITE(CabWrite) {
  DWORD done = 0;
  if (!::WriteFile(FromHandle(hf)->file.Get(), pv, cb, &done, nullptr))
    return static_cast<UINT>(-1);
  return done;
}

FNCLOSE(CabClose) {
  CabFile* f = FromHandle(hf);
  if (f->ownedByLibrary) delete f;
  return 0;
}

FNSEEK(CabSeek) {
  // The library's seek types are SEEK_SET/CUR/END, the same numbers as
  // FILE_BEGIN/CURRENT/END.
  DWORD pos = ::SetFilePointer(FromHandle(hf)->file.Get(), dist, nullptr,
                               static_cast<DWORD>(seektype));
  return pos == INVALID_SET_FILE_POINTER ? -1 : static_cast<__LONG32>(pos);
}

using FdiContext = sys::ScopedHandle<sys::ZeroTraits<HFDI, &sys::late::FDIDestroy>>;

// What one FDICopy works with; the notification callback reaches it through
// the library's user pointer.
struct Expansion {
  std::wstring folder;  // ends with a backslash
  CabinetExpansion* result;
  CabFile current{sys::FileHandle(), false};

  INT_PTR BeginFile(const FDINOTIFICATION* info) {
    // The cabinet says whether its name is UTF-8; otherwise it is ANSI text.
    UINT codePage = (info->attribs & _A_NAME_IS_UTF) ? CP_UTF8 : CP_ACP;
    std::wstring name = Decode(info->psz1, codePage);
    if (!IsSafeCabinetName(name.c_str())) {
      AppendName(result->skipped, name.empty() ? Decode(info->psz1, CP_ACP) : name);
      return 0;
    }
    std::wstring path = folder + name;
    current.file.Reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!current.file) {
      AppendName(result->skipped, name);
      return 0;
    }
    AppendName(result->written, name);
    return reinterpret_cast<INT_PTR>(&current);
  }

  INT_PTR EndFile(const FDINOTIFICATION* info) {
    if (FromHandle(info->hf) != &current) return FALSE;
    FILETIME local, utc;
    if (::DosDateTimeToFileTime(info->date, info->time, &local) &&
        ::LocalFileTimeToFileTime(&local, &utc))
      ::SetFileTime(current.file.Get(), nullptr, nullptr, &utc);
    current.file.Close();
    return TRUE;
  }
};

FNFDINOTIFY(CabNotify) {
  Expansion* x = static_cast<Expansion*>(pfdin->pv);
  switch (fdint) {
    case fdintCOPY_FILE:
      return x->BeginFile(pfdin);
    case fdintCLOSE_FILE_INFO:
      return x->EndFile(pfdin);
    case fdintNEXT_CABINET:
      // The licence is one cabinet: a continuation named by the cabinet
      // itself would be opened from wherever it points.
      return -1;
    default:
      return 0;
  }
}

}  // namespace

bool IsSafeCabinetName(const wchar_t* name) {
  if (!name || !*name) return false;
  size_t n = wcslen(name);
  if (n > 255) return false;
  for (size_t i = 0; i < n; ++i) {
    wchar_t c = name[i];
    if (c < 0x20 || wcschr(L"\\/:*?\"<>|", c)) return false;
  }
  if (name[n - 1] == L'.' || name[n - 1] == L' ') return false;  // covers "." and ".."
  return !IsDeviceName(name);
}

bool ExpandCabinet(const wchar_t* cabinet, const wchar_t* folder, CabinetExpansion* result) {
  if (!cabinet || !folder || !result) return false;
  result->fdiError = 0;
  Expansion x;
  x.result = result;
  x.folder = folder;
  if (x.folder.empty() || x.folder.back() != L'\\') x.folder += L'\\';

  std::wstring cab = cabinet;
  size_t slash = cab.find_last_of(L'\\');
  std::string cabFolder = ToUtf8(slash == std::wstring::npos ? L"" : cab.substr(0, slash + 1));
  std::string cabName = ToUtf8(slash == std::wstring::npos ? cab : cab.substr(slash + 1));

  ERF erf = {};
  FdiContext fdi(sys::late::FDICreate(CabAlloc, CabFree, CabOpen, CabRead, CabWrite, CabClose,
                                      CabSeek, cpu80386, &erf));
  bool ok = false;
  if (!fdi) result->fdiError = erf.erfOper;
  if (fdi && !cabName.empty()) {
    ok = sys::late::FDICopy(fdi.Get(), &cabName[0], &cabFolder[0], 0, CabNotify, nullptr, &x) !=
         FALSE;
    if (!ok) result->fdiError = erf.erfOper;
  }
  // A file the library left open when it stopped is closed here.
  x.current.file.Close();
  CloseList(result->written);
  CloseList(result->skipped);
  return ok;
}

std::vector<std::wstring> NameList(const CBuffer& list) {
  std::vector<std::wstring> names;
  const wchar_t* p = reinterpret_cast<const wchar_t*>(list.GetData());
  const wchar_t* end = p + list.GetLength() / sizeof(wchar_t);
  while (p && p < end && *p) {
    size_t n = wcsnlen(p, static_cast<size_t>(end - p));
    names.emplace_back(p, n);
    p += n + 1;
  }
  return names;
}

}  // namespace engine
