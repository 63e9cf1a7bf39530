// The warning about other security products: their names, a link to the
// uninstall page, and Abort, Retry (re-check) and Ignore.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "gui/bitmapstorage.h"
#include "gui/installerlink.h"
#include "wcl/dialog.h"

// The side that can run the conflict check again (the installer window). Its
// answer comes back to the box as WM_CONFLICTBOX_ANSWER.
class IConflictRecheck {
 public:
  virtual void RecheckConflicts() = 0;

 protected:
  ~IConflictRecheck() = default;
};

// wParam CONFLICTS_FOUND with lParam = const std::vector<std::wstring>* (or
// 0), or CONFLICTS_NONE. Returns 0.
constexpr UINT WM_CONFLICTBOX_ANSWER = WM_USER + 1;
constexpr WPARAM CONFLICTS_FOUND = 9;
constexpr WPARAM CONFLICTS_NONE = 10;

class CConflictBox : public CDialog {
 public:
  enum {
    IDD = 109,
    IDC_DESCRIPTION = 1001,
    IDC_CAPTION = 1018,
    IDC_UNINSTALL = 1019,
    IDC_LIST = 1020,
    ID_ABORT = 3,
    ID_RETRY = 4,
    ID_IGNORE = 5,
  };

  CConflictBox(const std::wstring& language, const std::wstring& caption,
               const std::wstring& description, const std::wstring& products, HWND parentPage,
               IConflictRecheck* owner);

  CListBox& List() { return m_list; }

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wp, LPARAM lp) override;
  void OnPaint() override;
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  CSharedBitmap m_image;
  std::wstring m_language;
  std::wstring m_caption;
  std::wstring m_description;
  std::wstring m_products;  // names separated by LF
  IConflictRecheck* m_owner;
  CInstallerLink m_descriptionText;
  CInstallerLink m_captionText;
  CInstallerLink m_uninstallLink;
  CListBox m_list;
  CButton m_abort, m_retry, m_ignore;
};
