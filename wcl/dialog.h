// CDialog: modal and modeless dialogs from resource templates or from an
// in-memory DLGTEMPLATE, with control binding (DoDataExchange/BindControl)
// and a modal loop of its own, so that PreTranslateMessage and tooltips work.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "wcl/controls.h"
#include "wcl/wnd.h"

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId = 0, HWND parent = nullptr)
      : m_templateId(templateId), m_parent(parent) {}

  // The template of the next DoModal when it is not a resource (the memory
  // must outlive the run).
  void InitModalIndirect(const DLGTEMPLATE* tmpl, HWND parent) {
    m_template = tmpl;
    m_parent = parent;
  }
  void SetParentWindow(HWND parent) { m_parent = parent; }
  HWND GetParentWindow() const { return m_parent; }

  // Creates the dialog (disabled owner), runs the modal loop until EndDialog
  // and destroys the window. Returns the EndDialog result, -1 when the
  // template could not be created.
  virtual INT_PTR DoModal();
  // Modeless: the window lives until DestroyWindow or the object's end.
  bool Create(UINT templateId, HWND parent);
  bool CreateIndirect(const DLGTEMPLATE* tmpl, HWND parent);

  // Ends a modal run with `result`; a modeless dialog is hidden and keeps
  // the result.
  void EndDialog(INT_PTR result);
  INT_PTR GetResult() const { return m_result; }
  bool IsModal() const { return m_modal; }

  // The base binds the controls (DoDataExchange) and returns TRUE (focus to
  // the first tab stop).
  virtual BOOL OnInitDialog();
  // Attach the C++ control objects to the template's controls here.
  virtual void DoDataExchange() {}
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  BOOL OnCommand(WPARAM wp, LPARAM lp) override;
  // A modal run also ends when its window is destroyed (result as set by
  // EndDialog, -1 without). Overrides call this base.
  void PostNcDestroy() override;

  // The tooltip control of this dialog's modal loop (created on first use).
  CToolTipCtrl* LoopToolTip();

  // Resource module holding the templates (the executable by default).
  void SetResourceInstance(HINSTANCE inst) { m_inst = inst; }

 protected:
  // Binds template control `id` to `ctrl`; false when the control is missing
  // or already bound.
  bool BindControl(int id, CWnd& ctrl) { return ctrl.SubclassDlgItem(static_cast<UINT>(id), m_hWnd); }
  // One step of a modal loop: tooltips, PreTranslateMessage from the target
  // up to this dialog, then the dialog manager's keyboard handling.
  bool PreTranslateInLoop(MSG* msg);

  UINT m_templateId;
  HWND m_parent;  // borrowed: the owner window

 private:
  static INT_PTR CALLBACK DlgProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  const DLGTEMPLATE* m_template = nullptr;
  HINSTANCE m_inst = ::GetModuleHandleW(nullptr);
  INT_PTR m_result = 0;
  bool m_modal = false;
  bool m_endModal = false;
  CToolTipCtrl m_tip;
};

// Builds an in-memory DLGTEMPLATE (classic layout: header, menu, class,
// caption, optional font, then DWORD-aligned items).
class CDialogTemplate {
 public:
  CDialogTemplate(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                  const wchar_t* caption);
  // Adds DS_SETFONT with the point size and face.
  void SetFont(WORD points, const wchar_t* face);
  // Predefined classes by atom: 0x80 button, 0x81 edit, 0x82 static,
  // 0x83 list box, 0x84 scroll bar, 0x85 combo box.
  void AddItem(WORD classAtom, const wchar_t* text, WORD id, DWORD style, short x, short y,
               short cx, short cy, DWORD exStyle = 0);
  void AddItem(const wchar_t* className, const wchar_t* text, WORD id, DWORD style, short x,
               short y, short cx, short cy, DWORD exStyle = 0);
  const DLGTEMPLATE* Get();
  size_t SizeInBytes() { return Build().size() * sizeof(WORD); }

 private:
  const std::vector<WORD>& Build();
  struct Item {
    DWORD style, exStyle;
    short x, y, cx, cy;
    WORD id, atom;
    std::wstring cls, text;
  };
  DWORD m_style, m_exStyle;
  short m_x, m_y, m_cx, m_cy;
  std::wstring m_caption, m_face;
  WORD m_points = 0;
  std::vector<Item> m_items;
  std::vector<WORD> m_data;
};
