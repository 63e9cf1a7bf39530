/*
 * Decodes images from a list of resource modules and shares each one among its users by reference
 * count. A request becomes a key: a stored key gains a reference, otherwise the image is found,
 * decoded, premultiplied and scaled as its flags say, and entered in two maps, key to bitmap and
 * bitmap to key. CSharedBitmap holds one such reference and hands it back to the same storage.
 * Nothing here takes a lock, so callers must not overlap.
 */
#include "gui/bitmapstorage.h"

#include <memory>
#include <unordered_map>

#include "gui/bitmapscale.h"
#include "gui/dpi.h"
#include "gui/pngdecode.h"

// ---- resource modules ----------------------------------------------------

namespace {

HMODULE* ModuleSlots() {
  static HMODULE slots[kMaxResourceModules] = {};
  return slots;
}

}  // namespace

// The modules in front of the found position move back by one. With A, B, C listed, inserting C
// gives C, A, B, and inserting a new D gives D, A, B, C.
bool InsertResourceModule(HMODULE module) {
  if (!module) return false;
  HMODULE* slots = ModuleSlots();
  int at = kMaxResourceModules - 1;  // when absent, the last slot is given up
  for (int i = 0; i < kMaxResourceModules; ++i) {
    if (slots[i] == module || !slots[i]) {
      at = i;
      break;
    }
  }
  for (int i = at; i > 0; --i) slots[i] = slots[i - 1];
  slots[0] = module;
  return true;
}

bool RemoveResourceModule(HMODULE module) {
  if (!module) return false;
  HMODULE* slots = ModuleSlots();
  for (int i = 0; i < kMaxResourceModules && slots[i]; ++i) {
    if (slots[i] != module) continue;
    // Later modules close the gap because readers stop at the first null; a hole would hide
    // everything behind it.
    for (int j = i; j + 1 < kMaxResourceModules; ++j) slots[j] = slots[j + 1];
    slots[kMaxResourceModules - 1] = nullptr;
    return true;
  }
  return false;
}

HMODULE GetResourceModule(int index) {
  if (index < 0 || index >= kMaxResourceModules) return nullptr;
  HMODULE* slots = ModuleSlots();
  for (int i = 0; i < index; ++i)
    if (!slots[i]) return nullptr;  // the list ends at the first empty slot
  return slots[index];
}

// ---- loading -------------------------------------------------------------

namespace {

const wchar_t kTypePng[] = L"PNG";
const wchar_t kTypeGif[] = L"GIF";

// Language 0 leaves the choice to the system's own search order. The two calls take type and name
// in opposite order.
HRSRC Find(HMODULE module, UINT id, WORD language, const wchar_t* type) {
  if (language == 0) return ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
  return ::FindResourceExW(module, type, MAKEINTRESOURCEW(id), language);
}

bool ResourceBytes(HMODULE module, HRSRC res, const void** data, size_t* size) {
  HGLOBAL g = ::LoadResource(module, res);
  if (!g) return false;
  *data = ::LockResource(g);
  *size = ::SizeofResource(module, res);
  return *data != nullptr;
}

// PNG, then GIF, then the standard bitmap type; the first type found wins,
// even when its data turns out to be undecodable.
HBITMAP LoadFromModule(HMODULE module, UINT id, WORD language) {
  const void* data = nullptr;
  size_t size = 0;
  if (HRSRC res = Find(module, id, language, kTypePng)) {
    if (!ResourceBytes(module, res, &data, &size)) return nullptr;
    return DecodePng(data, size);
  }
  if (HRSRC res = Find(module, id, language, kTypeGif)) {
    if (!ResourceBytes(module, res, &data, &size)) return nullptr;
    return DecodeGif(data, size);
  }
  if (Find(module, id, language, MAKEINTRESOURCEW(2) /* RT_BITMAP */))
    return ::LoadBitmapW(module, MAKEINTRESOURCEW(id));
  return nullptr;
}

// A named module is searched alone. In the list, an image that is missing or fails to decode in
// one module is still tried in the next.
HBITMAP LoadImageResource(HMODULE module, UINT id, WORD language) {
  if (module) return LoadFromModule(module, id, language);
  for (int i = 0; i < kMaxResourceModules; ++i) {
    HMODULE m = GetResourceModule(i);
    if (!m) break;
    if (HBITMAP h = LoadFromModule(m, id, language)) return h;
  }
  return nullptr;
}

}  // namespace

bool FindPngResource(UINT id, const void** data, size_t* size) {
  if (!data || !size) return false;
  for (int i = 0; i < kMaxResourceModules; ++i) {
    HMODULE m = GetResourceModule(i);
    if (!m) break;
    if (HRSRC res = Find(m, id, 0, kTypePng)) return ResourceBytes(m, res, data, size);
  }
  return false;
}

// ---- storage -------------------------------------------------------------

struct CBitmapStorageApp::Maps {
  std::unordered_map<BitmapKey, CItem> items;
  // Finds the entry for a caller who holds only the pointer. A stored bitmap has an entry in both
  // maps, so they must change together.
  std::unordered_map<const CUniBitmap*, BitmapKey> keys;
};

CBitmapStorageInterface::~CBitmapStorageInterface() = default;

CUniBitmap* CBitmapStorageInterface::GetAppBitmap(UINT id, WORD language, UINT flags) {
  return GetBitmap(nullptr, id, language, flags);
}

CBitmapStorageApp::CBitmapStorageApp() : maps_(new Maps) {
  // Sized like the few dozen images of the installer.
  maps_->items.reserve(17);
  maps_->keys.reserve(17);
}

CBitmapStorageApp::~CBitmapStorageApp() {
  for (auto& entry : maps_->items) delete entry.second.bitmap;
  delete maps_;
}

CUniBitmap* CBitmapStorageApp::GetBitmap(HMODULE module, UINT id, WORD language, UINT flags) {
  // Id 130, language 0x409 and flags 3 give 0x304090082. Flag bits above the low eight do not
  // reach the key.
  const BitmapKey key = MakeBitmapKey(id, language, flags);
  auto it = maps_->items.find(key);
  if (it != maps_->items.end()) {
    ++it->second.refs;
    return it->second.bitmap;
  }
  HBITMAP h = LoadImageResource(module, id, language);
  if (!h) return nullptr;
  // A 24-bit image has no alpha to premultiply and stays as decoded.
  if (flags & BITMAP_FLAG_PREMULTIPLY) PremultiplyBitmap(h);
  // A failed scaling below is ignored and leaves the image at 96 DPI. Flags 0x0F, for example, ask
  // for premultiplied, scaled, ((15 >> 2) & 7) + 1 = 4 columns and 1 row.
  auto bitmap = std::make_unique<CUniBitmap>(h);
  // Scaled after premultiplying: averaging premultiplied pixels is what
  // AlphaBlend would do, and straight ones are weighted by their alpha.
  if (flags & BITMAP_FLAG_SCREEN_DPI)
    ScaleBitmapToDpi(bitmap.get(), ScreenDpi(), BitmapFrameColumns(flags), BitmapFrameRows(flags),
                     (flags & BITMAP_FLAG_PREMULTIPLY) == 0);
  CItem item;
  item.refs = 1;
  item.bitmap = bitmap.get();
  maps_->keys.emplace(bitmap.get(), key);
  maps_->items.emplace(key, item);
  return bitmap.release();
}

void CBitmapStorageApp::ReleaseBitmap(CUniBitmap* bitmap) {
  if (!bitmap) return;
  auto k = maps_->keys.find(bitmap);
  if (k == maps_->keys.end()) return;
  auto it = maps_->items.find(k->second);
  if (it == maps_->items.end()) return;
  // From 2 the count drops to 1 and the bitmap stays. A count already brought to 0 by DecRefBitmap
  // becomes -1 here and the bitmap is deleted.
  if (--it->second.refs > 0) return;
  delete it->second.bitmap;
  maps_->items.erase(it);
  // This entry must go too: a later CUniBitmap can get the same address, and emplace would then
  // keep the old key.
  maps_->keys.erase(k);
}

bool CBitmapStorageApp::AddRefBitmap(CUniBitmap* bitmap) {
  auto k = maps_->keys.find(bitmap);
  if (k == maps_->keys.end()) return false;
  auto it = maps_->items.find(k->second);
  if (it == maps_->items.end()) return false;
  ++it->second.refs;
  return true;
}

bool CBitmapStorageApp::DecRefBitmap(CUniBitmap* bitmap) {
  auto k = maps_->keys.find(bitmap);
  if (k == maps_->keys.end()) return false;
  auto it = maps_->items.find(k->second);
  if (it == maps_->items.end()) return false;
  // An entry at 0 stays in both maps, so a later GetBitmap finds it and counts up again without
  // decoding.
  --it->second.refs;
  return true;
}

size_t CBitmapStorageApp::GetCount() const noexcept { return maps_->items.size(); }

LONG CBitmapStorageApp::GetRefCount(const CUniBitmap* bitmap) const noexcept {
  auto k = maps_->keys.find(bitmap);
  if (k == maps_->keys.end()) return 0;
  auto it = maps_->items.find(k->second);
  return it == maps_->items.end() ? 0 : it->second.refs;
}

namespace {

// Set once the process-wide storage has been destroyed at exit. Handles in
// static objects made before the storage may be destroyed after it; they
// then only forget their bitmap, which the storage has already deleted.
bool g_storageGone = false;

struct ProcessStorage {
  CBitmapStorageApp storage;
  // A destructor's body runs before its members are destroyed, so the flag is set before storage
  // deletes its first bitmap.
  ~ProcessStorage() { g_storageGone = true; }
};

}  // namespace

CBitmapStorageApp* GetBitmapStorage() {
  static ProcessStorage process;
  return &process.storage;
}

// ---- handle --------------------------------------------------------------

CSharedBitmap::CSharedBitmap(const CSharedBitmap& other) noexcept
    : bitmap_(other.bitmap_), storage_(other.storage_) {
  // The flag is tested first so that a destroyed storage is not called. A refused reference
  // empties the copy, which would otherwise hand back a count it never took.
  if (bitmap_ && storage_ && (g_storageGone || !storage_->AddRefBitmap(bitmap_))) {
    bitmap_ = nullptr;
    storage_ = nullptr;
  }
}

CSharedBitmap& CSharedBitmap::operator=(const CSharedBitmap& other) noexcept {
  if (this == &other) return *this;
  CUniBitmap* b = other.bitmap_;
  CBitmapStorageInterface* s = other.storage_;
  if (b && s && (g_storageGone || !s->AddRefBitmap(b))) b = nullptr;
  Release();
  bitmap_ = b;
  storage_ = b ? s : nullptr;
  return *this;
}

bool CSharedBitmap::Load(UINT id, UINT flags, WORD language, HMODULE module) {
  // GetBitmapStorage would still return the address of the destroyed object, so it must not be
  // reached then.
  if (g_storageGone) {
    Release();
    return false;
  }
  CBitmapStorageInterface* storage = GetBitmapStorage();
  CUniBitmap* fresh = storage->GetBitmap(module, id, language, flags);
  // Reloading the image already held takes its count from 1 to 2 and back to 1.
  Release();
  bitmap_ = fresh;
  storage_ = fresh ? storage : nullptr;
  return fresh != nullptr;
}

void CSharedBitmap::Release() noexcept {
  if (bitmap_ && storage_ && !g_storageGone) storage_->ReleaseBitmap(bitmap_);
  bitmap_ = nullptr;
  storage_ = nullptr;
}

SIZE CSharedBitmap::GetSize() const noexcept {
  return bitmap_ ? bitmap_->GetSize() : SIZE{0, 0};
}
