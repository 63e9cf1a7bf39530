// Finding the localisation document among the executable's resources.
#include <windows.h>

#include <zlib.h>

#include "lang/language_table.h"
#include "lang/packed_document.h"
#include "sys/heap_handle.h"
#include "xml/allocator.h"

int ReadLanguageDocument(std::string* out, int* cause) {
  if (cause) *cause = Z_OK;
  HMODULE module = ::GetModuleHandleW(nullptr);  // borrowed: the process's own image
  // Resources of a loaded module stay mapped as long as the module: nothing
  // here needs releasing.
  HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(LanguageTable::kResourceId), L"XML");
  if (!info) return LANGDOC_E_MISSING;
  DWORD size = ::SizeofResource(module, info);
  HGLOBAL data = ::LoadResource(module, info);
  const void* bytes = data ? ::LockResource(data) : nullptr;
  if (!bytes || size == 0) return LANGDOC_E_MISSING;
  return InflateDocument(bytes, size, kLangDocLimit, out, cause);
}

namespace {

// The parsed document (a few times the 277 KB text, in small blocks) is all
// freed before the window shows. Taken from the C heap its pages would stay
// resident for the whole run (the heap keeps freed pages; under Wine the
// run's peak working set is 0.4 MiB lower without them), so it comes from a
// heap of its own that is destroyed once the table is built.
void* HeapAllocate(void* heap, size_t size) { return ::HeapAlloc(heap, 0, size ? size : 1); }
void* HeapResize(void* heap, void* block, size_t size) {
  if (!block) return HeapAllocate(heap, size);
  return ::HeapReAlloc(heap, 0, block, size ? size : 1);
}
void HeapRelease(void* heap, void* block) {
  if (block) ::HeapFree(heap, 0, block);
}

}  // namespace

void LanguageTable::Load() {
  Clear();
  std::string text;
  if (ReadLanguageDocument(&text, nullptr) != LANGDOC_OK) return;
  // Only this thread uses the heap, and only inside this call.
  sys::PrivateHeap heap(::HeapCreate(HEAP_NO_SERIALIZE, 0, 0));
  const SAllocator documentMemory{&HeapAllocate, &HeapResize, &HeapRelease, heap.Get()};
  LoadFromText(text.data(), text.size(), heap ? &documentMemory : nullptr);
}
