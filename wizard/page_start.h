// CPageStart: page 0. Product description, the language list (preview at
// once, commit to the engine 500 ms later), the conflicts warning, and the
// big Install button (the frame's Next button, enlarged while shown).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/bitmapstorage.h"
#include "gui/installerlink.h"
#include "wcl/controls.h"
#include "wcl/gdi.h"
#include "wizard/wizard_page.h"

class CInstallWizard;

class CPageStart : public CWizardPage {
 public:
  static constexpr UINT kCommitTimer = 8192;
  static constexpr UINT kCommitDelayMs = 500;

  explicit CPageStart(CInstallWizard& wizard);

  void UpdateTexts(const std::wstring& language);
  // The language chosen (again) from the saved, the reported and the default
  // one; the list keeps what it holds: until CompleteLanguages, only the
  // chosen name (the whole list costs ~6.5 ms under Wine, and the list stays
  // disabled until the engine is ready).
  void ChooseLanguage() { Fill(HoldsEveryLanguage()); }
  // Every language in the list, before it can be used.
  void CompleteLanguages() { if (!HoldsEveryLanguage()) Fill(true); }
  // 6 when nothing was found, otherwise the conflicts box's result.
  INT_PTR CheckConflicts();
  void OnLanguageSelected();

  // Pixels the mascot keeps from the texts and the list.
  static constexpr int kMascotGap = 10;

  CComboBox& Languages() { return m_list; }
  int32_t LanguageError() const { return m_languageError; }
  bool IsCommitPending() const { return m_commitPending; }

  void OnSetActive() override;
  void OnKillActive() override;
  bool OnWizardNext() override;

 protected:
  void DoDataExchange() override;
  BOOL OnEraseBkgnd(HDC dc) override;
  BOOL OnCommand(WPARAM wp, LPARAM lp) override;
  void OnTimer(UINT_PTR id) override;

 private:
  void CommitSelection();
  // Chooses the language; the list then holds every language or, with whole
  // false, the chosen one alone.
  void Fill(bool whole);
  bool HoldsEveryLanguage() const;
  // Where the mascot's picture starts: clear of the texts and the list.
  int MascotLeft(const RECT& client);

  CInstallWizard& m_owner;
  CSharedBitmap m_picture;
  std::wstring m_descriptionText, m_labelText, m_installCaption;
  CInstallerLink m_description;
  CInstallerLink m_label;
  CComboBox m_list;
  CFont m_bigFont;
  std::vector<std::wstring> m_names;
  std::vector<uint32_t> m_lcids;
  int32_t m_languageError = 0;
  bool m_enlarged = false;
  bool m_commitPending = false;
  HBITMAP m_inkOf = nullptr;  // borrowed: the picture the ink was measured in
  bool m_hasInk = false;
  int m_inkLeft = 0, m_inkRight = 0;  // the owl's columns within the picture
};
