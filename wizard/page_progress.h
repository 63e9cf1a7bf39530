// The two progress pages under a rotating banner: CPageProgress (page 1,
// the download) and CPageInstall (page 4, the installation). They share the
// dialog template and everything but their texts; on both the frame's Back
// button reads "Cancel" and asks before cancelling.
#pragma once

#include <cstdint>
#include <string>

#include "gui/bitmapstorage.h"
#include "gui/installerlink.h"
#include "gui/skinprogress.h"
#include "wizard/banner_frames.h"
#include "wizard/wizard_page.h"

class CInstallWizard;

class CPageBanner : public CWizardPage {
 public:
  static constexpr UINT kBannerTimer = 4096;
  static constexpr int kBannerWidth = CBannerFrames::kFrameWidth;
  static constexpr int kBannerHeight = CBannerFrames::kFrameHeight;

  CPageBanner(CInstallWizard& wizard, const wchar_t* captionId);

  CInstallerLink& Description() { return m_description; }
  CSkinProgress& Bar() { return m_bar; }
  int CurrentFrame() const { return m_frame; }
  unsigned FrameCount() const { return m_frameCount; }
  UINT BannerPeriod() const { return m_period; }

  void OnBeforeCreate() override;
  void OnSetActive() override;
  void OnKillActive() override;
  bool OnWizardBack() override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange() override;
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnTimer(UINT_PTR id) override;
  // The page's own texts, looked up when it becomes active.
  virtual void LoadTexts() {}
  // The caption in the current language and both texts' white background.
  void ShowCaption();

  CInstallWizard& m_owner;
  const wchar_t* m_captionId;
  std::wstring m_captionText;
  CInstallerLink m_description;
  CInstallerLink m_caption;
  CSkinProgress m_bar;
  UINT m_period = 5000;
  unsigned m_frameCount = 0;
  int m_frame = -1;
};

class CPageProgress : public CPageBanner {
 public:
  explicit CPageProgress(CInstallWizard& wizard);
  void UpdateDownload(uint32_t total, const wchar_t* timeLeft, uint32_t downloaded);

 protected:
  void LoadTexts() override;

 private:
  std::wstring m_descriptionText;
  std::wstring m_unitWords;
};

class CPageInstall : public CPageBanner {
 public:
  explicit CPageInstall(CInstallWizard& wizard);
  void SetPosition(uint32_t position, uint32_t total);
  // The installation's first messages, which change its texts and bar, come
  // right after the switch to this page: drawn in one pass at once, it was
  // drawn again for them (measured: the switch 23-27 ms so, 19-21 ms with
  // each window painting after those messages).
  bool PaintsAtOnceAfterSwitch() const override { return false; }
};
