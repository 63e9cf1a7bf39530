// The process-wide bitmap storage: images by resource id, decoded once and
// shared among all users by reference count, and the handle class through
// which windows hold such an image.
#pragma once

#include <windows.h>

#include <cstdint>

#include "gui/bitmap.h"

// Load flag bit 0: premultiply the alpha channel after decoding, for images
// drawn with AlphaBlend.
constexpr UINT BITMAP_FLAG_PREMULTIPLY = 0x01;
// Load flag bit 1: scale the image from 96 DPI to the screen's resolution
// (gui/dpi.h) once, when it is decoded. Bits 2-4 hold the strip's frame
// columns minus one and bits 5-7 its frame rows minus one (BitmapFrames):
// each frame is scaled on its own. At 96 DPI the image stays as decoded.
// All bits are part of the key.
constexpr UINT BITMAP_FLAG_SCREEN_DPI = 0x02;
constexpr UINT BitmapFrames(UINT columns, UINT rows) noexcept {
  return (((columns - 1) & 7u) << 2) | (((rows - 1) & 7u) << 5);
}
constexpr UINT BitmapFrameColumns(UINT flags) noexcept { return ((flags >> 2) & 7u) + 1; }
constexpr UINT BitmapFrameRows(UINT flags) noexcept { return ((flags >> 5) & 7u) + 1; }
// The flags of an image drawn at the screen's resolution: `premultiplied`
// for AlphaBlend, the strip's frames as above.
constexpr UINT ScreenBitmapFlags(bool premultiplied, UINT columns = 1, UINT rows = 1) noexcept {
  return (premultiplied ? BITMAP_FLAG_PREMULTIPLY : 0u) | BITMAP_FLAG_SCREEN_DPI |
         BitmapFrames(columns, rows);
}

// Key of a stored bitmap: bits 0-15 resource id, 16-31 resource language
// (0 = any), 32-39 load flags. The module is deliberately not part of it.
using BitmapKey = std::uint64_t;
constexpr BitmapKey MakeBitmapKey(UINT id, WORD language, UINT flags) noexcept {
  return (static_cast<BitmapKey>(id & 0xFFFFu)) | (static_cast<BitmapKey>(language) << 16) |
         (static_cast<BitmapKey>(flags & 0xFFu) << 32);
}

// Resource modules searched in order when a caller names no module. At most
// kMaxResourceModules; the list ends at the first empty slot.
constexpr int kMaxResourceModules = 10;
// Puts module in front of the list (moving it there when already listed).
// When the list is full the last module drops out. Returns false for null.
bool InsertResourceModule(HMODULE module);
// Takes module out of the list; false when it was not listed.
bool RemoveResourceModule(HMODULE module);
// The module in slot index, or null past the end of the list.
HMODULE GetResourceModule(int index);
// The bytes of the "PNG" resource id in the first listed module that has
// it, undecoded (they live as long as that module); false when none has it.
bool FindPngResource(UINT id, const void** data, size_t* size);

class CBitmapStorageInterface {
 public:
  virtual ~CBitmapStorageInterface();
  // The bitmap for (id, language, flags) from module, or from the resource
  // modules list when module is null; null when nothing can be loaded.
  // Each successful call takes one reference.
  virtual CUniBitmap* GetBitmap(HMODULE module, UINT id, WORD language, UINT flags) = 0;
  // GetBitmap with no module.
  virtual CUniBitmap* GetAppBitmap(UINT id, WORD language, UINT flags);
  // Hands one reference back; the bitmap is deleted when none is left.
  // Unknown bitmaps (and null) are ignored.
  virtual void ReleaseBitmap(CUniBitmap* bitmap) = 0;
  // One more reference; false when the storage does not know the bitmap.
  virtual bool AddRefBitmap(CUniBitmap* bitmap) = 0;
  // One reference less without ever deleting; false when unknown.
  virtual bool DecRefBitmap(CUniBitmap* bitmap) = 0;
};

class CBitmapStorageApp : public CBitmapStorageInterface {
 public:
  struct CItem {
    LONG refs = 0;
    CUniBitmap* bitmap = nullptr;
  };

  CBitmapStorageApp();
  // Deletes every bitmap still stored, whatever its count.
  ~CBitmapStorageApp() override;
  CBitmapStorageApp(const CBitmapStorageApp&) = delete;
  CBitmapStorageApp& operator=(const CBitmapStorageApp&) = delete;

  CUniBitmap* GetBitmap(HMODULE module, UINT id, WORD language, UINT flags) override;
  void ReleaseBitmap(CUniBitmap* bitmap) override;
  bool AddRefBitmap(CUniBitmap* bitmap) override;
  bool DecRefBitmap(CUniBitmap* bitmap) override;

  // Introspection for diagnostics and tests: stored entries, and the count
  // of one bitmap (0 when unknown).
  size_t GetCount() const noexcept;
  LONG GetRefCount(const CUniBitmap* bitmap) const noexcept;

  struct Maps;  // the two hash maps, kept out of this header

 private:
  Maps* maps_;
};

// The one storage of the process, created on first use, destroyed at exit.
CBitmapStorageApp* GetBitmapStorage();

// A window's hold on one stored bitmap. Loading first obtains the new bitmap
// and then hands the old one back, so reloading the same image never frees
// and decodes it again. Destruction hands the bitmap back.
class CSharedBitmap {
 public:
  CSharedBitmap() noexcept = default;
  ~CSharedBitmap() { Release(); }
  // Copies share the bitmap and take their own reference.
  CSharedBitmap(const CSharedBitmap& other) noexcept;
  CSharedBitmap& operator=(const CSharedBitmap& other) noexcept;

  // Loads (id, language, flags) from module or, when null, from the
  // resource modules list. True when a bitmap is now held; on failure the
  // handle is empty.
  bool Load(UINT id, UINT flags = 0, WORD language = 0, HMODULE module = nullptr);
  // Hands the bitmap back; the handle becomes empty.
  void Release() noexcept;

  CUniBitmap* GetBitmap() const noexcept { return bitmap_; }
  HBITMAP GetHandle() const noexcept { return bitmap_ ? bitmap_->GetSafeHandle() : nullptr; }
  operator HBITMAP() const noexcept { return GetHandle(); }
  bool IsEmpty() const noexcept { return bitmap_ == nullptr; }
  SIZE GetSize() const noexcept;
  int GetWidth() const noexcept { return GetSize().cx; }
  int GetHeight() const noexcept { return GetSize().cy; }

 private:
  CUniBitmap* bitmap_ = nullptr;
  CBitmapStorageInterface* storage_ = nullptr;
};
