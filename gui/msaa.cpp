#include "gui/msaa.h"

#include <string>

#include "gui/staticlink.h"
#include "sys/latebind.h"

const IID kAccessibleIid = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

namespace {

// The two oleacc functions the control itself needs, bound at run time from
// the late-binding table's oleacc library so that the executable does not
// import it. Without oleacc there is no accessibility object.
template <typename Fn>
Fn OleaccFunction(const char* name) {
  // A null module or a missing export both end as a null pointer, so callers have to test the
  // result before calling through it.
  HMODULE module = sys::late::Load(sys::late::oleacc);
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)))
                : nullptr;
}

HRESULT CreateStandardObject(HWND hwnd, IAccessible** out) {
  using Fn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
  // The static keeps the first lookup for the life of the process, a failed one included; later
  // calls do not try again.
  static const Fn create = OleaccFunction<Fn>("CreateStdAccessibleObject");
  *out = nullptr;
  if (!create) return E_NOINTERFACE;
  return create(hwnd, OBJID_CLIENT, kAccessibleIid, reinterpret_cast<void**>(out));
}

// wp must be the value that came with WM_GETOBJECT, because oleacc uses it to prepare the reply
// for the asking process. The fallback 0 tells the system that no object is offered.
LRESULT ResultFromObject(WPARAM wp, IUnknown* object) {
  using Fn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
  static const Fn result = OleaccFunction<Fn>("LresultFromObject");
  return result ? result(kAccessibleIid, wp, object) : 0;
}

// An empty text becomes a null BSTR with S_FALSE, which is how IAccessible reports "no such
// property". On S_OK the client owns the string and frees it.
HRESULT ReturnText(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = sys::late::SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

void SetI4(VARIANT* v, long value) {
  // VariantInit does not free an earlier value, so v is treated as uninitialised output.
  sys::late::VariantInit(v);
  v->vt = VT_I4;
  v->lVal = value;
}

}  // namespace

CLinkAccessible* CLinkAccessible::Create(CStaticLink* owner) {
  IAccessible* standard = nullptr;
  // Failure here is not fatal: the object is still made, and the methods then use their fallback
  // codes instead of delegating.
  if (FAILED(CreateStandardObject(owner->m_hWnd, &standard))) standard = nullptr;
  return new CLinkAccessible(owner, standard);
}

CLinkAccessible::CLinkAccessible(CStaticLink* owner, IAccessible* standard)
    : owner_(owner), standard_(standard) {}

CLinkAccessible::~CLinkAccessible() {
  if (standard_) standard_->Release();
}

// This does not drop the control's own reference, so a Release is still due afterwards. Clearing
// standard_ keeps the destructor from releasing it a second time.
void CLinkAccessible::Detach() {
  owner_ = nullptr;
  if (standard_) {
    standard_->Release();
    standard_ = nullptr;
  }
}

LRESULT CLinkAccessible::Answer(WPARAM wp) {
  return ResultFromObject(wp, static_cast<IAccessible*>(this));
}

long CLinkAccessible::Child(const VARIANT& v) const {
  if (v.vt != VT_I4) return -1;
  if (v.lVal == CHILDID_SELF) return 0;
  if (v.lVal >= 1 && v.lVal <= owner_->GetLinkCount()) return v.lVal;
  return -1;
}

// Every answer is about the links of the current text, whether or not the
// control has been painted yet.
#define NI_CHECK_OWNER()                       \
  if (!owner_) return CO_E_OBJNOTCONNECTED; \
  owner_->PlaceLinks()

HRESULT CLinkAccessible::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kAccessibleIid) {
    *object = static_cast<IAccessible*>(this);
    // The pointer handed out carries its own reference, which the client releases.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CLinkAccessible::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }

ULONG CLinkAccessible::Release() {
  // The count is kept in a local because refs_ no longer exists once the object has deleted
  // itself.
  const LONG n = ::InterlockedDecrement(&refs_);
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

HRESULT CLinkAccessible::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}
HRESULT CLinkAccessible::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
HRESULT CLinkAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}
HRESULT CLinkAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                UINT*) {
  return E_NOTIMPL;
}

HRESULT CLinkAccessible::get_accParent(IDispatch** parent) {
  NI_CHECK_OWNER();
  if (!parent) return E_POINTER;
  *parent = nullptr;
  return standard_ ? standard_->get_accParent(parent) : S_FALSE;
}

HRESULT CLinkAccessible::get_accChildCount(long* count) {
  NI_CHECK_OWNER();
  if (!count) return E_POINTER;
  *count = owner_->GetLinkCount();
  return S_OK;
}

HRESULT CLinkAccessible::get_accChild(VARIANT child, IDispatch** object) {
  NI_CHECK_OWNER();
  if (!object) return E_POINTER;
  *object = nullptr;
  const long c = Child(child);
  // S_FALSE with a null object tells the client to keep using this object together with the child
  // id.
  if (c > 0) return S_FALSE;  // links are simple elements
  if (c == 0) {
    // The control's own id yields this same object, so it needs a new reference just as in
    // QueryInterface.
    AddRef();
    *object = static_cast<IDispatch*>(this);
    return S_OK;
  }
  return standard_ ? standard_->get_accChild(child, object) : E_INVALIDARG;
}

HRESULT CLinkAccessible::get_accName(VARIANT child, BSTR* name) {
  NI_CHECK_OWNER();
  const long c = Child(child);
  // Tested before the owner is asked, since the owner's methods take 0 or a valid link number and
  // not -1.
  if (c < 0) return standard_ ? standard_->get_accName(child, name) : E_INVALIDARG;
  return ReturnText(owner_->GetAccName(c), name);
}

HRESULT CLinkAccessible::get_accValue(VARIANT child, BSTR* value) {
  NI_CHECK_OWNER();
  if (!value) return E_POINTER;
  *value = nullptr;
  // Links have no value; the control itself and foreign ids both go to the standard object.
  if (Child(child) > 0) return S_FALSE;
  return standard_ ? standard_->get_accValue(child, value) : S_FALSE;
}

HRESULT CLinkAccessible::get_accDescription(VARIANT child, BSTR* description) {
  NI_CHECK_OWNER();
  const long c = Child(child);
  if (c < 0) return standard_ ? standard_->get_accDescription(child, description) : E_INVALIDARG;
  return ReturnText(owner_->GetAccDescription(c), description);
}

HRESULT CLinkAccessible::get_accRole(VARIANT child, VARIANT* role) {
  NI_CHECK_OWNER();
  if (!role) return E_POINTER;
  const long c = Child(child);
  if (c < 0) return standard_ ? standard_->get_accRole(child, role) : E_INVALIDARG;
  SetI4(role, owner_->GetAccRole(c));
  return S_OK;
}

HRESULT CLinkAccessible::get_accState(VARIANT child, VARIANT* state) {
  NI_CHECK_OWNER();
  if (!state) return E_POINTER;
  const long c = Child(child);
  if (c < 0) return standard_ ? standard_->get_accState(child, state) : E_INVALIDARG;
  SetI4(state, owner_->GetAccState(c));
  return S_OK;
}

HRESULT CLinkAccessible::get_accHelp(VARIANT child, BSTR* help) {
  NI_CHECK_OWNER();
  const long c = Child(child);
  // Unlike the name, help for the control itself (0) also comes from the standard object; the
  // owner is asked for links alone.
  if (c <= 0) return standard_ ? standard_->get_accHelp(child, help) : E_INVALIDARG;
  return ReturnText(owner_->GetAccHelp(c), help);
}

HRESULT CLinkAccessible::get_accHelpTopic(BSTR* file, VARIANT child, long* topic) {
  NI_CHECK_OWNER();
  // Both outputs are optional at this point, and those present are cleared before delegating so
  // that they are defined even without a standard object.
  if (file) *file = nullptr;
  if (topic) *topic = 0;
  return standard_ ? standard_->get_accHelpTopic(file, child, topic) : S_FALSE;
}

HRESULT CLinkAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  NI_CHECK_OWNER();
  const long c = Child(child);
  if (c <= 0) return standard_ ? standard_->get_accKeyboardShortcut(child, shortcut) : E_INVALIDARG;
  return ReturnText(owner_->GetAccShortcut(c), shortcut);
}

HRESULT CLinkAccessible::get_accFocus(VARIANT* child) {
  NI_CHECK_OWNER();
  if (!child) return E_POINTER;
  // A positive result is the focused link. Otherwise the standard object decides, as it can tell
  // whether the window itself has the focus.
  const long focus = owner_->GetAccFocus();
  if (focus > 0) {
    SetI4(child, focus);
    return S_OK;
  }
  return standard_ ? standard_->get_accFocus(child) : (sys::late::VariantInit(child), S_FALSE);
}

HRESULT CLinkAccessible::get_accSelection(VARIANT* children) {
  NI_CHECK_OWNER();
  if (!children) return E_POINTER;
  // An empty VARIANT with S_FALSE means that nothing is selected.
  sys::late::VariantInit(children);
  return S_FALSE;
}

HRESULT CLinkAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
  NI_CHECK_OWNER();
  const long c = Child(child);
  if (c > 0) return ReturnText(L"Click", action);
  return standard_ ? standard_->get_accDefaultAction(child, action) : S_FALSE;
}

HRESULT CLinkAccessible::accSelect(long flags, VARIANT child) {
  NI_CHECK_OWNER();
  const long c = Child(child);
  // The owner takes the link first and the flags second, the reverse of the order in accSelect.
  if (c > 0) return owner_->AccSelect(c, flags) ? S_OK : E_INVALIDARG;
  return standard_ ? standard_->accSelect(flags, child) : E_INVALIDARG;
}

HRESULT CLinkAccessible::accLocation(long* left, long* top, long* width, long* height,
                                     VARIANT child) {
  NI_CHECK_OWNER();
  if (!left || !top || !width || !height) return E_POINTER;
  const long c = Child(child);
  if (c < 0) return standard_ ? standard_->accLocation(left, top, width, height, child) : E_INVALIDARG;
  RECT r;
  // The owner fills a RECT with edges, while the interface wants a size: left 100 and right 160
  // are returned as left 100 and width 60.
  if (!owner_->AccLocation(c, &r)) return E_INVALIDARG;
  *left = r.left;
  *top = r.top;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return S_OK;
}

HRESULT CLinkAccessible::accNavigate(long dir, VARIANT start, VARIANT* end) {
  NI_CHECK_OWNER();
  if (!end) return E_POINTER;
  sys::late::VariantInit(end);
  const long c = Child(start);
  if (c < 0) return standard_ ? standard_->accNavigate(dir, start, end) : E_INVALIDARG;
  const bool childDir = dir == NAVDIR_FIRSTCHILD || dir == NAVDIR_LASTCHILD;
  // From the control, only the first and last child lie inside it. Moves to siblings lead to other
  // windows, which the standard object knows about. From a link, every direction goes to the
  // owner.
  if (c == 0 && !childDir) return standard_ ? standard_->accNavigate(dir, start, end) : S_FALSE;
  const long to = owner_->AccNavigate(c, dir);
  // 0 counts as "nothing there" because a move never answers with the control itself; end stays
  // empty.
  if (to <= 0) return S_FALSE;
  SetI4(end, to);
  return S_OK;
}

HRESULT CLinkAccessible::accHitTest(long x, long y, VARIANT* child) {
  NI_CHECK_OWNER();
  if (!child) return E_POINTER;
  sys::late::VariantInit(child);
  const long id = owner_->AccHitTest(POINT{x, y});
  // Here 0 is a valid answer, a point on the control but on no link, so only negative ids mean a
  // miss.
  if (id < 0) return S_FALSE;
  SetI4(child, id);
  return S_OK;
}

HRESULT CLinkAccessible::accDoDefaultAction(VARIANT child) {
  NI_CHECK_OWNER();
  const long c = Child(child);
  if (c > 0) return owner_->AccDoDefaultAction(c) ? S_OK : E_INVALIDARG;
  // Without a standard object the control has no default action to run, and DISP_E_MEMBERNOTFOUND
  // says so.
  return standard_ ? standard_->accDoDefaultAction(child) : DISP_E_MEMBERNOTFOUND;
}

HRESULT CLinkAccessible::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }
HRESULT CLinkAccessible::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }
