// The thread runtime the compiler links (winpthreads) imports three kernel32
// functions that Windows 2000 lacks: GetTickCount64 (Vista) and the
// vectored exception handler pair (XP). An import the loader cannot resolve
// stops the exe before it starts, so the shipped i686 build supplies the
// import slots itself: each resolves the system's function at first use
// and falls back where it is missing. Only the 32-bit build ships.
#include <windows.h>

namespace {

HMODULE Kernel32() { return ::GetModuleHandleW(L"kernel32.dll"); }

template <typename Fn>
Fn SystemFunction(const char* name) {
  HMODULE k = Kernel32();
  return k ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(k, name))) : nullptr;
}

ULONGLONG WINAPI TickCount64() {
  using Fn = ULONGLONG(WINAPI*)();
  static const Fn system = SystemFunction<Fn>("GetTickCount64");
  if (system) return system();
  // Counts the 32-bit tick's wraps; callers only measure intervals.
  static DWORD last = 0, wraps = 0;
  const DWORD now = ::GetTickCount();
  if (now < last) ++wraps;
  last = now;
  return (static_cast<ULONGLONG>(wraps) << 32) | now;
}

PVOID WINAPI AddHandler(ULONG first, PVECTORED_EXCEPTION_HANDLER handler) {
  using Fn = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);
  static const Fn system = SystemFunction<Fn>("AddVectoredExceptionHandler");
  return system ? system(first, handler) : nullptr;
}

ULONG WINAPI RemoveHandler(PVOID handle) {
  using Fn = ULONG(WINAPI*)(PVOID);
  static const Fn system = SystemFunction<Fn>("RemoveVectoredExceptionHandler");
  return system && handle ? system(handle) : 0;
}

}  // namespace

// The import slots the runtime's objects refer to, under their exact names.
extern "C" {
void* ni_imp_GetTickCount64 __asm__("__imp__GetTickCount64@0") =
    reinterpret_cast<void*>(&TickCount64);
void* ni_imp_AddVectoredExceptionHandler __asm__("__imp__AddVectoredExceptionHandler@8") =
    reinterpret_cast<void*>(&AddHandler);
void* ni_imp_RemoveVectoredExceptionHandler __asm__("__imp__RemoveVectoredExceptionHandler@4") =
    reinterpret_cast<void*>(&RemoveHandler);
}
