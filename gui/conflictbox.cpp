/*
 * Runs the conflict warning as a dialog that ends with Abort, with Ignore, or by itself once a
 * re-check finds nothing. The constructor keeps copies of the texts, and OnInitDialog puts them
 * into the controls and then fits the layout to them. Retry only asks the owner to check again;
 * the result arrives separately in WindowProc, which refills the list or closes the box.
 */
#include "gui/conflictbox.h"

#include "gui/boxlinks.h"

#include "engine/command.h"
#include "gui/warningbox.h"
#include "gui/boxfit.h"
#include "gui/boxtext.h"

CConflictBox::CConflictBox(const std::wstring& language, const std::wstring& caption,
                           const std::wstring& description, const std::wstring& products,
                           HWND parentPage, IConflictRecheck* owner)
    : CDialog(IDD, parentPage),
      m_language(language),
      m_caption(caption),
      m_description(description),
      m_products(products),
      m_owner(owner) {
  // Held as a member, so the image stays referenced for every repaint until the box is destroyed.
  m_image.Load(kWarningImageId, kWarningImageFlags);
}

void CConflictBox::DoDataExchange() {
  BindControl(IDC_DESCRIPTION, m_descriptionText);
  BindControl(IDC_CAPTION, m_captionText);
  BindControl(IDC_UNINSTALL, m_uninstallLink);
  BindControl(IDC_LIST, m_list);
  BindControl(ID_ABORT, m_abort);
  BindControl(ID_RETRY, m_retry);
  BindControl(ID_IGNORE, m_ignore);
}

BOOL CConflictBox::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  m_descriptionText.SetWindowText(m_description);
  m_captionText.SetWindowText(m_caption);
  m_uninstallLink.SetLinkStyle(0);
  m_uninstallLink.SetLinkColor(kBoxLinkColor);
  m_uninstallLink.SetHoverLinkColor(kBoxLinkColor);
  m_uninstallLink.SetWindowText(BoxText(m_language, L"@av_alert_link"));
  size_t from = 0;
  // "A\nB" gives two rows. The last piece is added before the loop ends, so an empty string still
  // adds one empty row, as does a trailing LF.
  for (;;) {
    const size_t to = m_products.find(L'\n', from);
    m_list.AddString(m_products.substr(from, to == std::wstring::npos ? std::wstring::npos : to - from).c_str());
    if (to == std::wstring::npos) break;
    from = to + 1;
  }
  m_abort.SetWindowText(BoxText(m_language, L"@button_abort"));
  m_retry.SetWindowText(BoxText(m_language, L"@button_retry"));
  m_ignore.SetWindowText(BoxText(m_language, L"@button_ignore"));
  SetWindowText(BoxText(m_language, L"@installer_caption"));
  // Comes after the captions are set, because the widths are measured from the buttons' current
  // text.
  FitButtonRow(m_hWnd, {ID_ABORT, ID_RETRY, ID_IGNORE});
  // Top to bottom: each text pushes down what lies below it.
  GrowBoxToText(m_hWnd, m_captionText.m_hWnd);
  GrowBoxToText(m_hWnd, m_descriptionText.m_hWnd);
  GrowBoxToText(m_hWnd, m_uninstallLink.m_hWnd);
  return result;
}

BOOL CConflictBox::OnCommand(WPARAM wp, LPARAM lp) {
  const UINT id = LOWORD(wp), code = HIWORD(wp);
  if (id == IDC_UNINSTALL && code == STN_LINKCLICK) {
    const std::wstring address = BoxText(m_language, L"@uninstall_link");
    RunCommand(L"gui.webpage.show", address.c_str());
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case ID_ABORT:
        EndDialog(ID_ABORT);
        return TRUE;
      case ID_IGNORE:
        EndDialog(ID_IGNORE);
        return TRUE;
      case ID_RETRY:
        // The box stays open while the check runs; without an owner the click has no effect.
        if (m_owner) m_owner->RecheckConflicts();
        return TRUE;
      default:
        break;
    }
  }
  return CDialog::OnCommand(wp, lp);
}

LRESULT CConflictBox::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CONFLICTBOX_ANSWER) {
    if (wp == CONFLICTS_FOUND) {
      m_list.ResetContent();
      // The names belong to the sender and must stay valid until this message returns. A null
      // pointer leaves the list empty.
      if (const auto* names = reinterpret_cast<const std::vector<std::wstring>*>(lp))
        for (const std::wstring& name : *names) m_list.AddString(name.c_str());
    } else if (wp == CONFLICTS_NONE) {
      // IDCANCEL differs from ID_ABORT and ID_IGNORE, so the dialog's result shows that neither
      // button ended it.
      EndDialog(IDCANCEL);
    }
    return 0;
  }
  return CDialog::WindowProc(msg, wp, lp);
}

void CConflictBox::OnPaint() { PaintBoxWarning(m_hWnd, m_image); }
