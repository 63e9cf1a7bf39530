/*
 * Computes a package's digest by walking its structured storage in a fixed order and feeding a
 * ContentHash. ComputeMsiDigest drives one or two passes: an optional Metadata walk whose finished
 * digest becomes the first input of the second hash, then the Content walk over stream bytes and
 * CLSIDs. In both, a Walker recurses through the storages, and Children lists and sorts each
 * level. The passes share one hash object and one read buffer, so they must run one after the
 * other. Any change in order or in the bytes added gives a different digest.
 */
#include "engine/msi_digest.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/crypt_owners.h"

namespace engine {

const wchar_t kDigitalSignatureStream[] = L"\x05" L"DigitalSignature";
const wchar_t kMsiDigitalSignatureExStream[] = L"\x05" L"MsiDigitalSignatureEx";

namespace {

// A compound file names an element with at most 31 UTF-16 units; nesting
// and element counts are bounded so a hostile package cannot exhaust memory
// or stack.
const size_t kMaxName = 31;
const int kMaxDepth = 16;
const size_t kMaxElements = 65536;
const DWORD kReadChunk = 64 * 1024;

struct Element {
  wchar_t name[kMaxName + 1];
  size_t nameLength;  // units, terminator not counted
  DWORD type;
  ULARGE_INTEGER size;
  CLSID clsid;
  DWORD stateBits;
  FILETIME ctime;
  FILETIME mtime;
};

// Byte order of the names' UTF-16LE encoding, the terminator included.
bool HashOrder(const Element& a, const Element& b) {
  // One past the shorter name takes in its terminator, so "A" sorts before "AB" when 0 meets 'B'.
  size_t n = std::min(a.nameLength, b.nameLength) + 1;
  for (size_t i = 0; i < n; ++i) {
    unsigned ua = a.name[i] & 0xFFFF, ub = b.name[i] & 0xFFFF;
    // The low byte comes first in UTF-16LE, so this is not code unit order: U+0100 (bytes 00 01)
    // sorts before U+0041 (bytes 41 00).
    if ((ua & 0xFF) != (ub & 0xFF)) return (ua & 0xFF) < (ub & 0xFF);
    if ((ua >> 8) != (ub >> 8)) return (ua >> 8) < (ub >> 8);
  }
  return false;
}

bool IsSignatureStream(const Element& e) {
  return e.type == STGTY_STREAM && (wcscmp(e.name, kDigitalSignatureStream) == 0 ||
                                    wcscmp(e.name, kMsiDigitalSignatureExStream) == 0);
}

// The children of one storage, in hash order.
class Children {
 public:
  // Fills the list from one storage. The budget belongs to the Walker and shrinks across all
  // levels of its walk, so it bounds the whole tree and not just one storage; the signature
  // streams left out below count against it too.
  HRESULT Read(IStorage* storage, bool isRoot, size_t* budget) {
    sys::ComRef<IEnumSTATSTG> it;
    HRESULT hr = storage->EnumElements(0, nullptr, 0, it.Receive());
    if (FAILED(hr)) return hr;
    for (;;) {
      STATSTG st = {};
      ULONG got = 0;
      hr = it->Next(1, &st, &got);
      if (FAILED(hr)) return hr;
      // S_FALSE, the normal end of the enumeration, is a success code and so passes the FAILED
      // test above.
      if (hr != S_OK || got != 1) break;
      // The enumerator hands over ownership of the name, so it goes into its holder before any of
      // the exits below.
      TaskMemName name(st.pwcsName);
      if (st.type != STGTY_STREAM && st.type != STGTY_STORAGE) continue;
      size_t len = name.Get() ? wcslen(name.Get()) : 0;
      if (len == 0 || len > kMaxName) return STG_E_DOCFILECORRUPT;
      if (*budget == 0) return STG_E_DOCFILECORRUPT;
      --*budget;
      if (!Grow()) return E_OUTOFMEMORY;
      Element& e = items_[count_];
      memcpy(e.name, name.Get(), (len + 1) * sizeof(wchar_t));
      e.nameLength = len;
      e.type = st.type;
      e.size = st.cbSize;
      e.clsid = st.clsid;
      e.stateBits = st.grfStateBits;
      e.ctime = st.ctime;
      e.mtime = st.mtime;
      // count_ is not advanced, so the next element overwrites this slot. Below the root, streams
      // with these names are ordinary content and stay in.
      if (isRoot && IsSignatureStream(e)) continue;
      ++count_;
    }
    std::sort(items_.get(), items_.get() + count_, HashOrder);
    return S_OK;
  }
  size_t Count() const { return count_; }
  const Element& operator[](size_t i) const { return items_[i]; }

 private:
  bool Grow() {
    if (count_ < capacity_) return true;
    size_t cap = capacity_ ? capacity_ * 2 : 32;
    std::unique_ptr<Element[]> bigger(new (std::nothrow) Element[cap]);
    if (!bigger) return false;
    // Copying raw bytes is valid because Element holds only plain data; a member with a
    // constructor or an owned pointer would break this.
    if (count_) memcpy(bigger.get(), items_.get(), count_ * sizeof(Element));
    items_ = std::move(bigger);
    capacity_ = cap;
    return true;
  }
  std::unique_ptr<Element[]> items_;
  size_t count_ = 0;
  size_t capacity_ = 0;
};

class Walker {
 public:
  Walker(ContentHash* hash, BYTE* buffer) : hash_(hash), buffer_(buffer) {}

  // Content: streams' bytes, then the storage's CLSID.
  HRESULT Content(IStorage* storage, const CLSID& clsid, bool isRoot, int depth) {
    // The root is depth 0, so storages nested up to 16 levels below it are accepted and the 17th
    // is refused.
    if (depth > kMaxDepth) return STG_E_DOCFILECORRUPT;
    Children children;
    HRESULT hr = children.Read(storage, isRoot, &budget_);
    if (FAILED(hr)) return hr;
    for (size_t i = 0; i < children.Count(); ++i) {
      const Element& e = children[i];
      if (e.type == STGTY_STREAM) {
        hr = Stream(storage, e);
      } else {
        sys::ComRef<IStorage> sub;
        // Compound files require exclusive sharing when a nested storage or stream is opened, even
        // for reading.
        hr = storage->OpenStorage(e.name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                                  0, sub.Receive());
        if (SUCCEEDED(hr)) hr = Content(sub.Get(), e.clsid, false, depth + 1);
      }
      if (FAILED(hr)) return hr;
    }
    // Added after the children, so an empty storage still contributes its 16 bytes.
    return Add(&clsid, sizeof(clsid));
  }

  // Metadata: the storage's own entry, then its children's.
  HRESULT Metadata(IStorage* storage, const Element* self, const STATSTG& rootStat,
                   int depth) {
    if (depth > kMaxDepth) return STG_E_DOCFILECORRUPT;
    // A null self marks the root, which has no Element of its own; the same test makes Read leave
    // out the signature streams.
    HRESULT hr = self ? Entry(*self) : RootEntry(rootStat);
    if (FAILED(hr)) return hr;
    Children children;
    hr = children.Read(storage, self == nullptr, &budget_);
    if (FAILED(hr)) return hr;
    for (size_t i = 0; i < children.Count(); ++i) {
      const Element& e = children[i];
      if (e.type == STGTY_STREAM) {
        hr = Entry(e);
      } else {
        sys::ComRef<IStorage> sub;
        hr = storage->OpenStorage(e.name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                                  0, sub.Receive());
        if (SUCCEEDED(hr)) hr = Metadata(sub.Get(), &e, rootStat, depth + 1);
      }
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

 private:
  HRESULT Add(const void* data, DWORD size) {
    if (hash_->Add(data, size)) return S_OK;
    return HRESULT_FROM_WIN32(hash_->Error());
  }

  HRESULT Stream(IStorage* storage, const Element& e) {
    sys::ComRef<IStream> stream;
    HRESULT hr = storage->OpenStream(e.name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                     stream.Receive());
    if (FAILED(hr)) return hr;
    ULONGLONG left = e.size.QuadPart;
    while (left > 0) {
      // A stream of 150000 bytes is read as 65536, 65536 and 18928. A read that returns less than
      // asked is fine, since only the bytes received are subtracted from what is left.
      ULONG want = left < kReadChunk ? static_cast<ULONG>(left) : kReadChunk;
      ULONG got = 0;
      hr = stream->Read(buffer_, want, &got);
      if (FAILED(hr)) return hr;
      if (got == 0) return STG_E_DOCFILECORRUPT;  // shorter than its entry says
      hr = Add(buffer_, got);
      if (FAILED(hr)) return hr;
      left -= got;
    }
    return S_OK;
  }

  HRESULT Entry(const Element& e) {
    // Two bytes per unit without the terminator, although the sort order above does count it.
    HRESULT hr = Add(e.name, static_cast<DWORD>(e.nameLength * 2));
    if (SUCCEEDED(hr)) {
      if (e.type == STGTY_STREAM) {
        BYTE size[4];
        DWORD low = e.size.LowPart;
        // Written out low byte first: a size of 0x12345 becomes 45 23 01 00.
        for (int i = 0; i < 4; ++i) size[i] = static_cast<BYTE>(low >> (8 * i));
        hr = Add(size, sizeof(size));
      } else {
        hr = Add(&e.clsid, sizeof(e.clsid));
      }
    }
    // These three follow for streams and storages alike, and their order is part of the hashed
    // layout.
    if (SUCCEEDED(hr)) hr = Add(&e.stateBits, sizeof(e.stateBits));
    if (SUCCEEDED(hr)) hr = Add(&e.ctime, sizeof(e.ctime));
    if (SUCCEEDED(hr)) hr = Add(&e.mtime, sizeof(e.mtime));
    return hr;
  }

  HRESULT RootEntry(const STATSTG& st) {
    HRESULT hr = Add(&st.clsid, sizeof(st.clsid));
    if (SUCCEEDED(hr)) hr = Add(&st.grfStateBits, sizeof(st.grfStateBits));
    return hr;
  }

  ContentHash* hash_;
  BYTE* buffer_;
  size_t budget_ = kMaxElements;
};

}  // namespace

// On false, out is not a result: prehash may already be filled while size is still 0.
bool ComputeMsiDigest(IStorage* root, const DigestAlgorithm& algorithm, bool withPrehash,
                      MsiDigest* out, HRESULT* error) {
  *error = S_OK;
  out->size = 0;
  out->prehashSize = 0;
  if (!root) {
    *error = E_POINTER;
    return false;
  }
  // The byte layout above is little-endian CLSIDs, DWORDs and FILETIMEs as
  // the structures hold them on Windows.
  static_assert(sizeof(CLSID) == 16 && sizeof(FILETIME) == 8 && sizeof(DWORD) == 4,
                "metadata layout");
  // STATFLAG_NONAME leaves pwcsName null, so there is no string to free.
  STATSTG rootStat = {};
  HRESULT hr = root->Stat(&rootStat, STATFLAG_NONAME);
  if (FAILED(hr)) {
    *error = hr;
    return false;
  }
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kReadChunk]);
  if (!buffer) {
    *error = E_OUTOFMEMORY;
    return false;
  }
  ContentHash hash;
  if (withPrehash) {
    if (!hash.Start(algorithm)) {
      *error = HRESULT_FROM_WIN32(hash.Error());
      return false;
    }
    Walker meta(&hash, buffer.get());
    hr = meta.Metadata(root, nullptr, rootStat, 0);
    if (FAILED(hr)) {
      *error = hr;
      return false;
    }
    if (!hash.Finish(out->prehash, sizeof(out->prehash), &out->prehashSize)) {
      *error = HRESULT_FROM_WIN32(hash.Error());
      return false;
    }
  }
  // Starts the hash afresh after the metadata pass; the pre-hash must go in before any content.
  if (!hash.Start(algorithm) ||
      (withPrehash && !hash.Add(out->prehash, out->prehashSize))) {
    *error = HRESULT_FROM_WIN32(hash.Error());
    return false;
  }
  // A second Walker starts with a full element budget, so the metadata pass does not use up this
  // one's.
  Walker content(&hash, buffer.get());
  hr = content.Content(root, rootStat.clsid, true, 0);
  if (FAILED(hr)) {
    *error = hr;
    return false;
  }
  if (!hash.Finish(out->digest, sizeof(out->digest), &out->size)) {
    *error = HRESULT_FROM_WIN32(hash.Error());
    return false;
  }
  return true;
}

}  // namespace engine
